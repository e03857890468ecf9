// An automation object whose members are a table of names: a name is found without regard to case and
// numbered from 1 in table order, and each call reaches Call with the member's name and its arguments,
// first to last. Reference counted; it deletes itself with its last Release. Header-only and calling no
// function of the player, so that a library loaded into the player can use it without linking to it.
#pragma once

#include "platform/WinOle.h"

#include <string>
#include <utility>
#include <vector>

class QRVNamedDispatch : public IDispatch {
public:
    explicit QRVNamedDispatch(std::vector<std::string> names) : m_names(std::move(names)) {}

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = riid == IID_IUnknown || riid == IID_IDispatch ? static_cast<IDispatch*>(this) : nullptr;
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override {
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Every name is looked up; an unknown one gets DISPID_UNKNOWN and the call DISP_E_UNKNOWNNAME.
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        if (!names || !ids)
            return E_POINTER;
        HRESULT result = S_OK;
        for (UINT i = 0; i < count; ++i) {
            ids[i] = DISPID_UNKNOWN;
            const std::string name = AsciiName(names[i]);
            for (size_t k = 0; k < m_names.size(); ++k)
                if (SameName(m_names[k], name) && Serves(m_names[k]))
                    ids[i] = DISPID(k + 1);
            if (ids[i] == DISPID_UNKNOWN)
                result = DISP_E_UNKNOWNNAME;
        }
        return result;
    }
    HRESULT Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT*) override {
        if (member < 1 || size_t(member) > m_names.size())
            return DISP_E_MEMBERNOTFOUND;
        if (params && params->cNamedArgs != 0)
            return DISP_E_BADPARAMCOUNT;
        std::vector<const VARIANT*> arguments;
        for (UINT i = 0; params && i < params->cArgs; ++i)
            arguments.push_back(&params->rgvarg[params->cArgs - 1 - i]);
        if (result)
            *result = VARIANT{}; // VT_EMPTY; the library links nothing of the player's
        return Call(m_names[member - 1], flags, arguments, result);
    }

protected:
    virtual ~QRVNamedDispatch() = default;
    virtual HRESULT Call(const std::string& name, WORD flags, const std::vector<const VARIANT*>& arguments,
                         VARIANT* result) = 0;
    // Whether the member of that name is there now (a subclass may withhold some).
    virtual bool Serves(const std::string&) const { return true; }

    // A name's characters; any beyond ASCII become a character no name has.
    static std::string AsciiName(LPCOLESTR name) {
        std::string out;
        for (size_t i = 0; name && name[i]; ++i)
            out.push_back(name[i] < 0x80 ? char(name[i]) : '\x7f');
        return out;
    }

private:
    static bool SameName(const std::string& a, const std::string& b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i) {
            auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
            if (lower(a[i]) != lower(b[i]))
                return false;
        }
        return true;
    }

    std::vector<std::string> m_names;
    ULONG m_references = 1;
};

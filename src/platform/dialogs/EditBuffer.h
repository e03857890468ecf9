// The text of a single-line edit control with its caret, selection, length limit and horizontal scroll.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>

class KEditBuffer {
public:
    static constexpr size_t kDefaultLimit = 30000;

    const std::string& Text() const { return text_; }
    // Replaces the whole text (as WM_SETTEXT does, beyond the limit too); the caret goes to the start.
    void SetText(const std::string& text);
    size_t Caret() const { return caret_; }
    size_t SelectionStart() const { return std::min(anchor_, caret_); }
    size_t SelectionEnd() const { return std::max(anchor_, caret_); }
    bool HasSelection() const { return anchor_ != caret_; }
    std::string SelectedText() const;

    // EM_SETSEL: a negative start removes the selection (caret stays), a negative end means the text's end.
    void Select(long start, long end);
    void SelectAll() { Select(0, -1); }
    // Moves the caret; with `extend` the selection's anchor stays where it was.
    void MoveCaretTo(size_t position, bool extend);
    void MoveLeft(bool extend);
    void MoveRight(bool extend);

    // Typing and pasting: the selection is replaced by as much of `text` as the limit leaves room for.
    // Answers false when some of it did not fit.
    bool ReplaceSelection(const std::string& text);
    // Backspace and Delete: the selection, or the character before / after the caret.
    bool DeleteBackward();
    bool DeleteForward();

    size_t Limit() const { return limit_; }
    // 0 restores the default limit; the text already there is kept.
    void SetLimit(size_t limit) { limit_ = limit == 0 ? kDefaultLimit : limit; }

    // The first character shown, kept so that the caret stays inside a field `width` wide; `widthOf`
    // measures the shown characters [from, to).
    size_t FirstVisible() const { return firstVisible_; }
    void ScrollToCaret(int width, const std::function<int(size_t from, size_t to)>& widthOf);

private:
    std::string text_;
    size_t caret_ = 0;
    size_t anchor_ = 0;
    size_t limit_ = kDefaultLimit;
    size_t firstVisible_ = 0;
};

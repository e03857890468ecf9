/*
 * Keeps the caret and the selection's anchor as offsets into the text and carries out moves and
 * edits on them. Insertions and both deletions meet in ReplaceSelection, which applies the length
 * limit. Nothing is drawn here: after a change the caller runs ScrollToCaret with its own
 * measuring function.
 */
#include "platform/dialogs/EditBuffer.h"

#include <algorithm>

void KEditBuffer::SetText(const std::string& text) {
    text_ = text;
    caret_ = anchor_ = 0;
    firstVisible_ = 0;
}

std::string KEditBuffer::SelectedText() const {
    return text_.substr(SelectionStart(), SelectionEnd() - SelectionStart());
}

void KEditBuffer::Select(long start, long end) {
    if (start < 0) {
        anchor_ = caret_;
        return;
    }
    const size_t length = text_.size();
    // Offsets past the end are clamped. A start greater than the end is fine: the caret then
    // stands before the anchor.
    anchor_ = std::min(static_cast<size_t>(start), length);
    caret_ = end < 0 ? length : std::min(static_cast<size_t>(end), length);
}

void KEditBuffer::MoveCaretTo(size_t position, bool extend) {
    caret_ = std::min(position, text_.size());
    if (!extend) {
        anchor_ = caret_;
    }
}

void KEditBuffer::MoveLeft(bool extend) {
    if (HasSelection() && !extend) {
        MoveCaretTo(SelectionStart(), false);
    } else if (caret_ > 0) {
        MoveCaretTo(caret_ - 1, extend);
    }
}

void KEditBuffer::MoveRight(bool extend) {
    if (HasSelection() && !extend) {
        MoveCaretTo(SelectionEnd(), false);
    } else {
        MoveCaretTo(caret_ + 1, extend);
    }
}

bool KEditBuffer::ReplaceSelection(const std::string& text) {
    const size_t start = SelectionStart();
    const size_t kept = text_.size() - (SelectionEnd() - start);
    // Text set beyond the limit leaves no room. With limit 5 and "bc" selected in "abcd", 2
    // characters are kept and 3 fit, so "wxyz" gives "awxyd" and the answer is false.
    const size_t room = limit_ > kept ? limit_ - kept : 0;
    const std::string fitting = text.substr(0, std::min(room, text.size()));
    text_.replace(start, SelectionEnd() - start, fitting);
    caret_ = anchor_ = start + fitting.size();
    return fitting.size() == text.size();
}

bool KEditBuffer::DeleteBackward() {
    if (!HasSelection()) {
        if (caret_ == 0) {
            return false;
        }
        // Selects the one character, so that ReplaceSelection removes it.
        anchor_ = caret_ - 1;
    }
    ReplaceSelection(std::string());
    return true;
}

bool KEditBuffer::DeleteForward() {
    if (!HasSelection()) {
        if (caret_ >= text_.size()) {
            return false;
        }
        anchor_ = caret_ + 1;
    }
    ReplaceSelection(std::string());
    return true;
}

void KEditBuffer::ScrollToCaret(int width, const std::function<int(size_t, size_t)>& widthOf) {
    firstVisible_ = std::min(firstVisible_, caret_);
    while (firstVisible_ < caret_ && widthOf(firstVisible_, caret_) > width) {
        ++firstVisible_;
    }
    // Text hidden on the left comes back once what follows it no longer fills the field.
    while (firstVisible_ > 0 && widthOf(firstVisible_ - 1, text_.size()) <= width) {
        --firstVisible_;
    }
}

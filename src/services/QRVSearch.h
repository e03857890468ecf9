// The interface of the search library QRVSearch.so, loaded from the program's own directory when a
// publication carries a search dictionary. The library offers a search window over the publication's
// text and calls the player back with the page the reader picked.
#pragma once

#include "platform/WinUser.h"

#include <cstdint>

extern "C" {

// What the search window hands back: the page (0,4,pageNumber) the reader chose.
struct QRVSearchResult {
    int32_t reserved;
    int32_t pageNumber;
};

// Called with null when the window closed without a choice.
using QRVSearchResultCallback = void (*)(const QRVSearchResult* result);

// loadDictionary: once, at start-up; the library keeps what it needs of the bytes.
using QRVLoadDictionaryFunction = void (*)(const uint8_t* bytes, uint32_t count);
// isSearcherMessage: while the search window is open, every message taken from the queue is offered;
// non-zero means the library took it.
using QRVIsSearcherMessageFunction = int (*)(const MSG* message);
// launchSearcher: opens the search window over the given window; non-zero when the window opened.
using QRVLaunchSearcherFunction = int (*)(HWND owner, QRVSearchResultCallback callback, void* application);
}

// The library's file name beside the program.
inline constexpr const char* kQRVSearchLibraryName = "QRVSearch.so";

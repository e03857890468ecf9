// Turns a failed heap allocation into a QRVNewFailException that carries the requested size.
#pragma once

#include <cstddef>
#include <cstdint>

// While installed, every throwing form of operator new and new[] (plain and aligned) that finds no
// memory throws QRVNewFailException by value; the nothrow forms still answer null.
void InstallNewFailureHandler();
void UninstallNewFailureHandler();
bool IsNewFailureHandlerInstalled();

// The exception counts bytes in 32 bits: a request above INT32_MAX is reported as INT32_MAX.
int32_t NewFailureByteCount(std::size_t size);

[[noreturn]] void onNewFailure(std::size_t size);

// The audio compression manager: conversion streams from a compressed (or wide PCM) wave format to 8- or
// 16-bit PCM, through the one audio decoder (platform/mm/AudioDecoder.h). Conversion is synchronous.
#pragma once

#include "platform/WinMM.h"

QRV_DECLARE_HANDLE(HACMSTREAM);
QRV_DECLARE_HANDLE(HACMDRIVER);
using LPHACMSTREAM = HACMSTREAM*;

#define ACMERR_BASE 512u
#define ACMERR_NOTPOSSIBLE (ACMERR_BASE + 0)
#define ACMERR_BUSY (ACMERR_BASE + 1)
#define ACMERR_UNPREPARED (ACMERR_BASE + 2)

#define ACM_STREAMOPENF_QUERY 0x00000001u
#define ACM_STREAMOPENF_ASYNC 0x00000002u
#define ACM_STREAMOPENF_NONREALTIME 0x00000004u

#define ACM_STREAMSIZEF_SOURCE 0x00000000u
#define ACM_STREAMSIZEF_DESTINATION 0x00000001u

#define ACM_STREAMCONVERTF_BLOCKALIGN 0x00000004u
#define ACM_STREAMCONVERTF_START 0x00000010u
#define ACM_STREAMCONVERTF_END 0x00000020u

#define ACMSTREAMHEADER_STATUSF_DONE 0x00010000u
#define ACMSTREAMHEADER_STATUSF_PREPARED 0x00020000u
#define ACMSTREAMHEADER_STATUSF_INQUEUE 0x00100000u

struct ACMSTREAMHEADER {
    DWORD cbStruct;
    DWORD fdwStatus;
    DWORD_PTR dwUser;
    LPBYTE pbSrc;
    DWORD cbSrcLength;
    DWORD cbSrcLengthUsed;
    DWORD_PTR dwSrcUser;
    LPBYTE pbDst;
    DWORD cbDstLength;
    DWORD cbDstLengthUsed;
    DWORD_PTR dwDstUser;
    DWORD dwReservedDriver[10];
};

// Opens a conversion from `source` (followed by its cbSize extra bytes) to `destination`, which must be
// 8- or 16-bit PCM; a filter, a callback and ACM_STREAMOPENF_ASYNC are not supported. ACMERR_NOTPOSSIBLE
// when no decoder takes the source. With ACM_STREAMOPENF_QUERY only the answer is given.
MMRESULT acmStreamOpen(LPHACMSTREAM stream, HACMDRIVER driver, const WAVEFORMATEX* source,
                       const WAVEFORMATEX* destination, const void* filter, DWORD_PTR callback,
                       DWORD_PTR instance, DWORD flags);
// The most output `input` source bytes can give (ACM_STREAMSIZEF_SOURCE), or the source bytes that
// give about `input` output bytes (ACM_STREAMSIZEF_DESTINATION).
MMRESULT acmStreamSize(HACMSTREAM stream, DWORD input, LPDWORD output, DWORD flags);
MMRESULT acmStreamPrepareHeader(HACMSTREAM stream, ACMSTREAMHEADER* header, DWORD flags);
// Converts the header's source bytes (whole blocks only with ACM_STREAMCONVERTF_BLOCKALIGN) into its
// destination; output that does not fit is kept for the next conversion. ACM_STREAMCONVERTF_START forgets
// what the stream held (a new position).
MMRESULT acmStreamConvert(HACMSTREAM stream, ACMSTREAMHEADER* header, DWORD flags);
MMRESULT acmStreamUnprepareHeader(HACMSTREAM stream, ACMSTREAMHEADER* header, DWORD flags);
MMRESULT acmStreamReset(HACMSTREAM stream, DWORD flags);
MMRESULT acmStreamClose(HACMSTREAM stream, DWORD flags);

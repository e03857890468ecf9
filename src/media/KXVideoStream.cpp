/*
 * Gives the abstract video source its one out-of-line definition, the virtual destructor.
 */
#include "media/KXVideoStream.h"

KXVideoStream::~KXVideoStream() = default;

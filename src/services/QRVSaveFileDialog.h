// The Save dialog that asks where a store-information action writes its text file.
#pragma once

#include "foundation/KXString.h"

// Shows the dialog with the initial name in its name field; answers true with the chosen name, false
// when the user cancelled.
bool AskSaveFileName(const KXString& initialName, KXString& chosen);

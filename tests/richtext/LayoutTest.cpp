#include "richtext/RichTextTestUtil.h"

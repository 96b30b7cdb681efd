#pragma once
// The damage record both libraries compile, under the server's old name for it.
#include "shared/gameplay/takedamageinfo.h"

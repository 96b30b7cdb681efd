#pragma once
// The server's move helper under the name the shared helper code uses.
#include "server/player/movehelper_server.h"

using CLibraryMoveHelper = CMoveHelperServer;

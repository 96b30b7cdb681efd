#pragma once
// The client's move helper under the name the shared helper code uses.
#include "client/player/movehelper_client.h"

using CLibraryMoveHelper = CMoveHelperClient;

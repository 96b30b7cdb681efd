#pragma once
// The seed of a random draw made while a user command runs: the CRC-32 of the command's
// random seed and the extra seed (4 bytes each, lowest first) and the name's characters.
// Both game libraries seed such draws with it, so a predicted draw matches the server's.
#include <cstdint>

int32_t SharedRandomSeed(int32_t commandSeed, const char* name, int32_t extraSeed);

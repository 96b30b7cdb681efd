#pragma once
// The player movement is compiled once into each game library. CMoveEntity,
// CMovePlayer and CMoveHandle stand for the library's own classes: the player
// it moves, the entities it meets, and the handle the movement record keeps of
// the player. Each library names them in its movement_types_binding.h.
#include "movement_types_binding.h"

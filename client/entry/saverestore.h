#pragma once
// The client's part of a saved game: the shared writer and reader over the
// client's save record, the block set "Game" and the client's entity block.
#include "shared/entity/saverestore.h"
#include "shared/entity/saverestore_blockset.h"

// The entities' block, "Entities": networked entities by index, then the
// client-only ones saved with the game.
ISaveRestoreBlockHandler* GetEntitySaveRestoreBlockHandler();

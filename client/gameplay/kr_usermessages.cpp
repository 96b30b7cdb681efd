#include "client/gameplay/kr_usermessages.h"

#include "client/entry/usermessages.h"
#include "shared/gameplay/usermessage_table.h"

// The shared table registers each entry through this library's registry.
void RegisterUserMessage(const char* name, int size) { usermessages->Register(name, size); }

void RegisterGameUserMessages() { DeclareUserMessageTable(); }

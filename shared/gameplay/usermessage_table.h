#pragma once
// The user messages both game libraries hold, in one order: a message's place
// in the table is its index on the wire. Each library compiles this table and
// defines RegisterUserMessage beside its own registry.
void DeclareUserMessageTable();

// Adds one entry to this library's registry; size is the payload in bytes, -1 variable.
void RegisterUserMessage(const char* name, int size);

#pragma once
// Registers the user messages both libraries share, in the shared order,
// with the client's registry.
void RegisterGameUserMessages();

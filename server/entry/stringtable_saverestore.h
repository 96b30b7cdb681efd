#pragma once
// A field holding an index into a network string table, saved as the string:
// indices are the table's own and change from run to run.
class IStringTable;
class ISaveRestoreOps;

// The operations bound to the "PanexScreen" table (the in-world panels' panel type).
ISaveRestoreOps* GetPanexScreenSaveRestoreOps();
// Binds them to the table of this level (null between levels).
void BindPanexScreenSaveRestoreOps(IStringTable* table);

#pragma once
// The developers' entity commands ("ent_text", "ent_bbox", "ent_dump",
// "picker"...) and the per-frame drawing that picker mode and the mass report add.

// Picker mode off and no player: a level that ends leaves no picker behind.
void ResetPickerState();
// While picker mode is on, the debug text, box and pivot of what its player looks at.
void DrawPickedEntityOverlays();
// Each physics object's model, mass and an everyday object of that mass.
void DrawMassReport();

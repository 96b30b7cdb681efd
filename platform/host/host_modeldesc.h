#pragma once
// The host's text description of a studio model ("models/NAME.mdesc"), built
// into the in-memory model when the game precaches "models/NAME.mdl". One
// record a line, "//" starts a comment, tokens are separated by blanks and may
// be double-quoted. Angles are degrees (pitch yaw roll); names refer to records
// defined earlier (bones) or anywhere in the file (animations, sequences, pose
// parameters, chains, nodes). The format is described in docs/host-files.md.
// Lines that do not read are reported with the file and line and skipped; a
// description that breaks the model's rules (a parent after its child, too many
// bones, pose parameters, controllers or flex controllers, a name that names
// nothing) is refused whole, so the game can trust a model the host gives it.
class CHostStudioModelBuilder;

// False when the description is refused (the builder then holds no model).
bool HostModelDesc_Parse(const char* fileName, const char* text, CHostStudioModelBuilder& model);

#pragma once
// For the client ragdoll tests under the host: the test game's models and maps,
// and the client-only entities of one class.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "client/entry/c_baseentity.h"
#include "client/view/cliententitylist.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/testing/qv_testing.h"

// The ragdoll models and rooms of client/physics/testdata/game, searched once per program.
inline void AddRagdollTestGame()
{
	static bool added = false;
	if (added)
		return;
	HostFileSystem().AddSearchPath((qv::SourceDir() + "/client/physics/testdata/game").c_str(), "GAME", true);
	added = true;
}

// Every entity of the list that is a T, in list order.
template <class T> std::vector<T*> ClientEntitiesOf()
{
	std::vector<T*> found;
	const auto& all = ClientEntityList().BaseEntities();
	for (unsigned short i = all.Head(); i != all.InvalidIndex(); i = all.Next(i))
		if (auto* entity = dynamic_cast<T*>(all[i]))
			found.push_back(entity);
	return found;
}

// A saved game's bytes, to spoil before loading them again.
inline std::vector<uint8_t> SaveFileBytes(const std::string& path)
{
	std::vector<uint8_t> bytes;
	std::FILE* file = std::fopen(path.c_str(), "rb");
	if (!file)
		return bytes;
	for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
		bytes.push_back(static_cast<uint8_t>(c));
	std::fclose(file);
	return bytes;
}

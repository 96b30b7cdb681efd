// The block set: the directory of the library's save blocks and the walk over
// their header and body parts.
#include "shared/entity/saverestore_blockset.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "brodel1/containers/utlvector.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/saverestoredata.h"
#include "platform/quenlib/qstrings.h"
#include "shared/entity/saverestore.h"
#include "shared/entity/saverestore_utlvector.h"
#include "shared/entity/datadesc.h"

namespace
{
struct SaveRestoreBlockHeader_t
{
	DATA_DECLARE_PLAIN();

	char szName[32];
	int32_t locHeader;
	int32_t locBody;
};
} // namespace

DATA_BEGIN_PLAIN(SaveRestoreBlockHeader_t)
DATA_ARRAY(szName, FIELD_CHARACTER, 32)
DATA_FIELD(locHeader, FIELD_INTEGER)
DATA_FIELD(locBody, FIELD_INTEGER)
DATA_END()

namespace
{
typedef CUtlVector<SaveRestoreBlockHeader_t> Directory;

fielddesc_t g_DirectoryField = {FIELD_CUSTOM, "directory", 0,       0, 1,       FDESC_SAVE, nullptr,
								nullptr,      nullptr,     nullptr, 0, nullptr, 0,          0.0f};

ISaveRestoreOps* DirectoryOps() { return GetUtlVectorDataOps<Directory, FIELD_EMBEDDED>(); }

void SaveDirectory(Directory& directory, CSave* save)
{
	SaveRestoreFieldInfo_t info = {&directory, &directory, &g_DirectoryField};
	DirectoryOps()->Save(info, save);
}

CSaveRestoreData* DataOf(CSave* save) { return static_cast<CSaveRestoreData*>(save->GetGameSaveRestoreInfo()); }
CSaveRestoreData* DataOf(CRestore* restore)
{
	return static_cast<CSaveRestoreData*>(restore->GetGameSaveRestoreInfo());
}

// A location read from the data names a place inside it, or it is refused with a message.
bool LocationInData(CRestore* restore, int64_t position, const char* what)
{
	if (position >= 0 && position <= DataOf(restore)->m_nSize)
		return true;
	Warning("Restore: %s at %lld lies outside the %d bytes saved; skipped\n", what, static_cast<long long>(position),
			DataOf(restore)->m_nSize);
	char damage[96];
	snprintf(damage, sizeof(damage), "%s placed outside the data", what);
	DataOf(restore)->MarkDamagedAt(restore->GetReadPos(), damage);
	return false;
}

class CSaveRestoreBlockSet final : public ISaveRestoreBlockSet
{
public:
	const char* GetBlockName() override { return "Game"; }

	void PreSave(CSaveRestoreData* data) override
	{
		m_Directory.SetCount(m_Handlers.Count());
		for (int i = 0; i < m_Handlers.Count(); ++i)
		{
			SaveRestoreBlockHeader_t& header = m_Directory[i];
			memset(&header, 0, sizeof(header));
			Q_strncpy(header.szName, m_Handlers[i]->GetBlockName(), sizeof(header.szName));
			header.locHeader = header.locBody = -1;
			m_Handlers[i]->PreSave(data);
		}
	}

	void Save(CSave* save) override
	{
		int start = save->GetWritePos();
		for (int i = 0; i < m_Handlers.Count() && i < m_Directory.Count(); ++i)
		{
			m_Directory[i].locBody = save->GetWritePos() - start;
			m_Handlers[i]->Save(save);
		}
		m_BodySize = save->GetWritePos() - start;
	}

	void WriteSaveHeaders(CSave* save) override
	{
		int start = save->GetWritePos();
		int placeholders[2] = {-1, -1};
		save->WriteInt(placeholders, 2);
		// The real directory goes here once the locations are known; it is never longer than this one.
		Directory placeholder;
		placeholder.SetCount(m_Directory.Count());
		if (placeholder.Count())
			memset(placeholder.Base(), 0xFF, sizeof(SaveRestoreBlockHeader_t) * placeholder.Count());
		SaveDirectory(placeholder, save);
		for (int i = 0; i < m_Handlers.Count() && i < m_Directory.Count(); ++i)
		{
			m_Directory[i].locHeader = save->GetWritePos() - start;
			m_Handlers[i]->WriteSaveHeaders(save);
		}
		m_HeaderSize = save->GetWritePos() - start;
		int end = save->GetWritePos();
		DataOf(save)->MoveTo(start);
		save->WriteInt(&m_HeaderSize, 1);
		save->WriteInt(&m_BodySize, 1);
		SaveDirectory(m_Directory, save);
		DataOf(save)->MoveTo(end);
	}

	void PostSave() override
	{
		for (int i = 0; i < m_Handlers.Count(); ++i)
			m_Handlers[i]->PostSave();
		m_Directory.RemoveAll();
	}

	void PreRestore() override
	{
		for (int i = 0; i < m_Handlers.Count(); ++i)
			m_Handlers[i]->PreRestore();
	}

	void ReadRestoreHeaders(CRestore* restore) override
	{
		int start = restore->GetReadPos();
		m_HeaderSize = restore->ReadInt();
		m_BodySize = restore->ReadInt();
		SaveRestoreFieldInfo_t info = {&m_Directory, &m_Directory, &g_DirectoryField};
		DirectoryOps()->Restore(info, restore);
		for (int i = 0; i < m_Handlers.Count(); ++i)
		{
			const SaveRestoreBlockHeader_t* header = Find(m_Handlers[i]);
			if (!header || !LocationInData(restore, static_cast<int64_t>(start) + header->locHeader, "a block header"))
				continue;
			restore->SetReadPos(start + header->locHeader);
			m_Handlers[i]->ReadRestoreHeaders(restore);
			CheckBlockEnd(restore, header, static_cast<int64_t>(start) + header->locHeader,
						  static_cast<int64_t>(start) + BlockEnd(header, &SaveRestoreBlockHeader_t::locHeader, m_HeaderSize),
						  "headers");
		}
		if (LocationInData(restore, static_cast<int64_t>(start) + m_HeaderSize, "the end of the block headers"))
			DataOf(restore)->MoveTo(start + m_HeaderSize);
	}

	void Restore(CRestore* restore, bool createPlayers) override
	{
		int start = restore->GetReadPos();
		for (int i = 0; i < m_Handlers.Count(); ++i)
		{
			if (CallBlockHandlerRestore(m_Handlers[i], start, restore, createPlayers) == 0)
			{
				const SaveRestoreBlockHeader_t* header = Find(m_Handlers[i]);
				CheckBlockEnd(restore, header, static_cast<int64_t>(start) + header->locBody,
							  static_cast<int64_t>(start) + BlockEnd(header, &SaveRestoreBlockHeader_t::locBody, m_BodySize),
							  "body");
			}
		}
		if (LocationInData(restore, static_cast<int64_t>(start) + m_BodySize, "the end of the block bodies"))
			DataOf(restore)->MoveTo(start + m_BodySize);
	}

	void PostRestore() override
	{
		for (int i = 0; i < m_Handlers.Count(); ++i)
			m_Handlers[i]->PostRestore();
		m_Directory.RemoveAll();
	}

	void AddBlockHandler(ISaveRestoreBlockHandler* handler) override { m_Handlers.AddToTail(handler); }
	void RemoveBlockHandler(ISaveRestoreBlockHandler* handler) override { m_Handlers.FindAndRemove(handler); }
	int HandlerCount() override { return m_Handlers.Count(); }
	ISaveRestoreBlockHandler* HandlerAt(int index) override
	{
		return m_Handlers.IsValidIndex(index) ? m_Handlers[index] : nullptr;
	}

	int CallBlockHandlerRestore(ISaveRestoreBlockHandler* handler, int basePosition, CRestore* restore,
								bool createPlayers) override
	{
		const SaveRestoreBlockHeader_t* header = Find(handler);
		if (!header)
			return -1;
		if (!LocationInData(restore, static_cast<int64_t>(basePosition) + header->locBody, "a block body"))
			return -1;
		restore->SetReadPos(basePosition + header->locBody);
		handler->Restore(restore, createPlayers);
		return 0;
	}

	CUtlVector<ISaveRestoreBlockHandler*> m_Handlers;

private:
	// The directory entry of a handler's block, by name; null when the saved game has none.
	const SaveRestoreBlockHeader_t* Find(ISaveRestoreBlockHandler* handler) const
	{
		const char* name = handler->GetBlockName();
		for (int i = 0; i < m_Directory.Count(); ++i)
		{
			if (strncmp(m_Directory[i].szName, name, sizeof(m_Directory[i].szName)) == 0)
				return &m_Directory[i];
		}
		return nullptr;
	}

	// A block's part ends where the next block's begins (the parts were written in
	// directory order), the last one at the end of all of them.
	int BlockEnd(const SaveRestoreBlockHeader_t* header, int32_t SaveRestoreBlockHeader_t::*part, int allEnd) const
	{
		const int index = static_cast<int>(header - m_Directory.Base());
		return index + 1 < m_Directory.Count() ? m_Directory[index + 1].*part : allEnd;
	}

	// A handler that stops anywhere but at its part's end read it other than it was written;
	// one that read none of it skipped it whole (a block of another version). A damaged
	// directory places a part anywhere an int reaches, so places are sums and differences
	// of 64 bits, which no pair of ints overflows.
	static void CheckBlockEnd(CRestore* restore, const SaveRestoreBlockHeader_t* header, int64_t start, int64_t end,
							  const char* part)
	{
		const int64_t at = restore->GetReadPos();
		if (at == end || at == start)
			return;
		const long long distance = at < end ? end - at : at - end;
		char what[112];
		snprintf(what, sizeof(what), "the %s of block \"%.32s\" end %lld bytes %s", part, header->szName, distance,
				 at < end ? "short of their end" : "past their end");
		DataOf(restore)->MarkDamagedAt(static_cast<int>(at), what);
	}

	Directory m_Directory;
	int m_HeaderSize = 0;
	int m_BodySize = 0;
};

CSaveRestoreBlockSet g_BlockSet;
} // namespace

ISaveRestoreBlockSet* g_pGameSaveRestoreBlockSet = &g_BlockSet;

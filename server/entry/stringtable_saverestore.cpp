/*
 * Saves an index into a network string table as the text it names, and on load adds that text to
 * the bound table to get a fresh index. BindPanexScreenSaveRestoreOps has to supply the table
 * first: without one, a field saves as empty text and loads as kNoString.
 */
#include "server/entry/stringtable_saverestore.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/engine/stringtable.h"
#include "shared/entity/isaverestore.h"
#include "shared/entity/saverestore_ops.h"
#include "shared/entity/saverestore_utlvector.h"

namespace
{
constexpr int32_t kNoString = 0xFFFF;

class CStringTableSaveRestoreOps final : public CDefSaveRestoreOps
{
public:
	void Init(IStringTable* table) { m_pTable = table; }

	void Save(const SaveRestoreFieldInfo_t& info, ISave* save) override
	{
		int32_t index = *static_cast<int32_t*>(info.pField);
		const char* text = m_pTable ? m_pTable->GetString(index) : nullptr;
		if (!text)
			text = "";
		// The terminator is counted, so "abc" is written with length 4 and empty text with length
		// 1.
		int length = static_cast<int>(strlen(text)) + 1;
		save->WriteInt(&length, 1);
		save->WriteData(text, length);
	}

	void Restore(const SaveRestoreFieldInfo_t& info, IRestore* restore) override
	{
		int32_t& index = *static_cast<int32_t*>(info.pField);
		// Set before reading, so a rejected length or an unbound table leaves the field empty.
		index = kNoString;
		int length = restore->ReadInt();
		if (length <= 0 || !RestoreCountFits(restore, length, 1, "string-table characters"))
			return;
		std::string text(static_cast<size_t>(length), '\0');
		restore->ReadData(&text[0], length, 0);
		// Drops the saved terminator: the 4 characters read for "abc" shrink to 3.
		text.resize(strnlen(text.c_str(), text.size()));
		if (m_pTable)
			index = m_pTable->AddString(text.c_str());
	}

	bool IsEmpty(const SaveRestoreFieldInfo_t& info) override
	{
		return *static_cast<int32_t*>(info.pField) == kNoString;
	}
	void MakeEmpty(const SaveRestoreFieldInfo_t& info) override { *static_cast<int32_t*>(info.pField) = kNoString; }

private:
	IStringTable* m_pTable = nullptr;
};

CStringTableSaveRestoreOps g_PanexScreenSaveRestoreOps;
} // namespace

ISaveRestoreOps* GetPanexScreenSaveRestoreOps() { return &g_PanexScreenSaveRestoreOps; }
void BindPanexScreenSaveRestoreOps(IStringTable* table) { g_PanexScreenSaveRestoreOps.Init(table); }

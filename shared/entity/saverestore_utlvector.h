#pragma once
// Saving a growable array field: the element count, then the elements. Nested
// objects go one by one as a field set "uv" holding the block "elems" with the
// element's own field sets; plain types go as one field set "elems".
#include <cstdint>

#include "platform/brodel0/dbg.h"
#include "shared/entity/isaverestore.h"
#include "shared/entity/saverestore_ops.h"
#include "shared/entity/datadesc.h"

// Whether count records of at least minBytes each can still be in the data
// being read; warns, naming what was counted, when they cannot.
bool RestoreCountFits(IRestore* restore, int count, int minBytes, const char* what);

template <class VECTOR, fieldtype_t FIELD_TYPE> class CUtlVectorDataOps final : public CDefSaveRestoreOps
{
	typedef typename VECTOR::ElemType_t ElemType;

public:
	void Save(const SaveRestoreFieldInfo_t& info, ISave* save) override
	{
		VECTOR* vec = static_cast<VECTOR*>(info.pField);
		int count = vec->Count();
		if constexpr (FIELD_TYPE == FIELD_EMBEDDED)
		{
			save->WriteInt(&count, 1);
			for (int i = 0; i < count; ++i)
				save->WriteAll(&vec->Element(i), ElementMap());
		}
		else
		{
			// One field set holds at most a 16-bit element count.
			if (count > INT16_MAX)
			{
				Warning("Growable array %s: only the first %d of %d elements are saved\n",
						info.pTypeDesc ? info.pTypeDesc->fieldName : "", INT16_MAX, count);
				count = INT16_MAX;
			}
			save->WriteInt(&count, 1);
			if (count)
			{
				fielddesc_t field = PlainField(count);
				save->WriteFields("elems", vec->Base(), nullptr, &field, 1);
			}
		}
	}

	void Restore(const SaveRestoreFieldInfo_t& info, IRestore* restore) override
	{
		VECTOR* vec = static_cast<VECTOR*>(info.pField);
		int count = restore->ReadInt();
		vec->RemoveAll();
		if constexpr (FIELD_TYPE == FIELD_EMBEDDED)
		{
			// Every element was written as at least a field-set header.
			if (!RestoreCountFits(restore, count, 8, "array elements"))
				return;
			vec->SetCount(count);
			for (int i = 0; i < count; ++i)
				restore->ReadAll(&vec->Element(i), ElementMap());
		}
		else
		{
			if (count < 0 || count > INT16_MAX)
			{
				RestoreCountFits(restore, -1, 1, "array elements");
				return;
			}
			vec->SetCount(count);
			if (count)
			{
				fielddesc_t field = PlainField(count);
				restore->ReadFields("elems", vec->Base(), nullptr, &field, 1);
			}
		}
	}

	bool IsEmpty(const SaveRestoreFieldInfo_t& info) override
	{
		return static_cast<VECTOR*>(info.pField)->Count() == 0;
	}
	void MakeEmpty(const SaveRestoreFieldInfo_t& info) override { static_cast<VECTOR*>(info.pField)->RemoveAll(); }

private:
	static datadesc_t* ElementMap()
	{
		static fielddesc_t element = {FIELD_EMBEDDED,
									  "elems",
									  0,
									  0,
									  1,
									  FDESC_SAVE,
									  nullptr,
									  nullptr,
									  nullptr,
									  &ElemType::m_DataMap,
									  static_cast<int32_t>(sizeof(ElemType)),
									  nullptr,
									  0,
									  0.0f};
		static datadesc_t map = {&element, 1, "uv", nullptr, 0, 0, 0};
		return &map;
	}

	static fielddesc_t PlainField(int count)
	{
		return {FIELD_TYPE,
				"elems",
				0,
				0,
				static_cast<int16_t>(count),
				FDESC_SAVE,
				nullptr,
				nullptr,
				nullptr,
				nullptr,
				static_cast<int32_t>(count * sizeof(ElemType)),
				nullptr,
				0,
				0.0f};
	}
};

template <class VECTOR, fieldtype_t FIELD_TYPE> ISaveRestoreOps* GetUtlVectorDataOps()
{
	static CUtlVectorDataOps<VECTOR, FIELD_TYPE> ops;
	return &ops;
}

// A growable-array member saved with the operations above.
#define DATA_UTLVECTOR(name, fieldtype)                                                                                \
	DATA_CUSTOM_FIELD(name, (GetUtlVectorDataOps<decltype(classNameTypedef::name), fieldtype>()))

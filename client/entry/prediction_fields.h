#pragma once
#include <utility>
#include <vector>
// Copies and compares the fields of a prediction description table between an
// entity and a packed buffer (one saved command, or the received state).
// The packed layout follows the tables in order, base table first, each field
// taking its real in-memory size, so the same code holds on 32- and 64-bit.
#include <cstdint>

struct datadesc_t;
struct fielddesc_t;

// Which fields a transfer touches (flag 0x100 marks a networked one).
enum PredictionCopyFields
{
	PC_EVERYTHING = 0,
	PC_NON_NETWORKED_ONLY = 1,
	PC_NETWORKED_ONLY = 2,
};

constexpr uint16_t FDESC_PRIVATE = 0x200;

// The packed offset of a field found by name (any case) through the bases and embedded
// tables; -1 when there is none.
int PredictionFieldOffset(datadesc_t* map, const char* fieldName);

// The table's packed size in bytes (computed once and kept in the table).
int PredictionPackedSize(datadesc_t* map);

class PredictionFieldCopier
{
public:
	enum Difference
	{
		DIFFERS = 0,
		IDENTICAL,
		WITHINTOLERANCE,
	};

	// One side of a transfer is the entity, the other a packed buffer.
	PredictionFieldCopier(int fieldSelection, void* dest, bool destPacked, const void* src, bool srcPacked,
					bool countErrors = false, bool reportErrors = false, bool performCopy = true);

	// Walks the table and its bases; returns the number of fields that differ beyond tolerance
	// (counted only with countErrors). Nothing happens without both buffers.
	int TransferData(const char* operation, int entindex, datadesc_t* map);

	// Told of every field a transfer visits, whether checked for errors or not,
	// with the copied-from value as text; for displays that list a whole entity.
	typedef void (*FieldCompareFn)(const char* className, const char* fieldName, bool networked, bool noErrorCheck,
								   bool differs, bool withinTolerance, const char* value);
	void SetFieldCompare(FieldCompareFn compare) { m_pfnFieldCompare = compare; }

	// The watched entity and field ("pwatchent", "pwatchvar"): every transfer of it is logged.
	static void SetWatch(int entindex, const char* fieldName);
	// The current tick for watch lines.
	static void SetWatchTick(int tick);

private:
	// depth counts the tables from the one transferred (0) down its bases; a field that a table
	// above overrides is passed over.
	void TransferTable(datadesc_t* map, int entityBase, int packedBase, int depth = 0);
	bool OverriddenAbove(const char* fieldName, int depth) const;
	void TransferField(const fielddesc_t& field, uint8_t* dest, const uint8_t* src);
	void ReportDifference(const fielddesc_t& field, const char* detail);
	void WatchField(const fielddesc_t& field, const uint8_t* value);

	// The overriding entries of the table transferred and its bases, with their depths; none for
	// almost every table.
	const std::vector<std::pair<const char*, int>>* m_pOverrides = nullptr;
	int m_nFieldSelection;
	uint8_t* m_pDest;
	const uint8_t* m_pSrc;
	bool m_bDestPacked;
	bool m_bSrcPacked;
	bool m_bCountErrors;
	bool m_bReportErrors;
	bool m_bPerformCopy;
	int m_nErrorCount = 0;
	bool m_bReportedEntity = false;
	const char* m_pOperation = "";
	const char* m_pClassName = "";
	int m_nEntIndex = -1;
	const fielddesc_t* m_pWatchField = nullptr;
	FieldCompareFn m_pfnFieldCompare = nullptr;
};

// The fields of a table and its bases as "%s::%s - %s" lines (class, field, "net"/"private" marks).
void DescribePredictionFields(datadesc_t* map, void (*print)(const char* line));

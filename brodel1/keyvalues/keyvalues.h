#pragma once
#include <cstddef>
#include <cstdint>

#include "brodel1/keyvalues/color.h"

class IFileSystem;
class CByteBuffer;

typedef int32_t HKeySymbol;

// A node of a key-value tree: a name, then either a typed value or an ordered
// list of children, and a link to the next sibling. A node owns its children,
// its texts and every node after it on its sibling chain. Nodes come from the
// key-value system's allocator; free a tree with deleteThis on its root.
class KeyValues
{
public:
	enum types_t
	{
		TYPE_NONE = 0,
		TYPE_STRING,
		TYPE_INT,
		TYPE_FLOAT,
		TYPE_POINTER,
		TYPE_WIDE_STRING,
		TYPE_COLOR,
		TYPE_LIST_END,
	};

	// Deepest block nesting the readers accept; deeper input is reported and skipped.
	static constexpr int kMaxNesting = 256;

	explicit KeyValues(const char* setName);
	KeyValues(const char* setName, const char* firstKey, const char* firstValue);
	KeyValues(const char* setName, const char* firstKey, const char16_t* firstValue);
	KeyValues(const char* setName, const char* firstKey, int firstValue);
	KeyValues(const char* setName, const char* firstKey, const char* firstValue, const char* secondKey,
			  const char* secondValue);
	KeyValues(const char* setName, const char* firstKey, int firstValue, const char* secondKey, int secondValue);

	KeyValues(const KeyValues&) = delete;
	KeyValues& operator=(const KeyValues&) = delete;

	// Null when the key-value system is out of memory.
	static void* operator new(size_t size) noexcept;
	static void operator delete(void* mem);

	void deleteThis();

	// Names and structure.
	const char* GetNameString() const;
	HKeySymbol GetNameSymbol() const { return m_iKeyName; }
	void SetName(const char* setName);

	KeyValues* GetFirstSubKey() const { return m_pSub; }
	KeyValues* GetNextKey() const { return m_pPeer; }
	void SetNextKey(KeyValues* next) { m_pPeer = next; }
	KeyValues* FirstBlockChild() const;
	KeyValues* NextBlockSibling() const;
	KeyValues* FirstValueChild() const;
	KeyValues* NextValueSibling() const;

	// A name may be a path ("a/b/c"); a null or empty name is this node.
	KeyValues* FindKey(const char* keyName, bool create = false);
	KeyValues* FindKeyBySymbol(HKeySymbol symbol) const;
	KeyValues* AppendChild(const char* keyName);
	KeyValues* AppendNumberedChild();
	void RemoveSubKey(KeyValues* subKey);
	void ClearChildren();

	void SetChainedFallback(KeyValues* fallback) { m_pChain = fallback; }
	void SetEscapeMode(bool escapes) { m_bEscapes = escapes; }
	bool GetEscapeMode() const { return m_bEscapes; }

	KeyValues* DeepCopy() const;
	KeyValues* MakeCopy() const { return DeepCopy(); }
	void AssignFrom(const KeyValues& src);
	void CopyChainFrom(const KeyValues& src);

	// Values of a key (a path, or null for this node); the default when it is missing.
	const char* GetString(const char* keyName = nullptr, const char* defaultValue = "");
	const char16_t* GetWString(const char* keyName = nullptr, const char16_t* defaultValue = u"");
	int GetInt(const char* keyName = nullptr, int defaultValue = 0);
	float GetFloat(const char* keyName = nullptr, float defaultValue = 0.0f);
	void* GetPtr(const char* keyName = nullptr, void* defaultValue = nullptr);
	Color GetColor(const char* keyName = nullptr);
	types_t GetDataType(const char* keyName = nullptr);
	bool IsEmpty(const char* keyName = nullptr);

	void SetString(const char* keyName, const char* value);
	void SetWString(const char* keyName, const char16_t* value);
	void SetInt(const char* keyName, int value);
	void SetFloat(const char* keyName, float value);
	void SetPtr(const char* keyName, void* value);
	void SetColor(const char* keyName, Color value);

	// Files and buffers. The text writer answers false when some value could
	// not be written so that it reads back the same (it warns and leaves it out).
	bool LoadFromFile(IFileSystem* fileSystem, const char* resourceName, const char* pathID = nullptr);
	bool LoadFromBuffer(const char* resourceName, const char* buffer, IFileSystem* fileSystem = nullptr,
						const char* pathID = nullptr);
	bool SaveToFile(IFileSystem* fileSystem, const char* resourceName, const char* pathID = nullptr);
	bool SaveToBuffer(CByteBuffer& buffer, int indentLevel = 0);

	bool WriteBinary(CByteBuffer& buffer);
	bool ReadBinary(CByteBuffer& buffer);

protected:
	~KeyValues();

private:
	friend class CKeyValuesReader;
	friend class CKeyValuesWriter;

	void Init();
	KeyValues* ParseIncludedKeys(const char* resourceName, const char* includeName, IFileSystem* fileSystem,
								 const char* pathID);
	void ClearFields();
	void FreeContents();
	void FreeValues();
	KeyValues* LastChild() const;
	KeyValues* CreateKey(const char* keyName);
	void CopyValueFrom(const KeyValues& src);
	bool ReadBinaryList(CByteBuffer& buffer, int type, int depth);
	int32_t RawValue() const;

	HKeySymbol m_iKeyName;
	char* m_sValue;
	char16_t* m_wsValue;
	union
	{
		int32_t m_iValue;
		float m_flValue;
		void* m_pValue;
		unsigned char m_Color[4];
	};
	int32_t m_iDataType;
	KeyValues* m_pPeer;
	KeyValues* m_pSub;
	KeyValues* m_pChain;
	bool m_bEscapes;
};

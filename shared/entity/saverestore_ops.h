#pragma once
// Custom field operations: a field type that the generic save/restore code
// cannot handle itself names an object that saves, restores, tests, empties
// and parses it.
struct fielddesc_t;
class ISave;
class IRestore;

struct SaveRestoreFieldInfo_t
{
	void* pField;
	void* pOwner; // the object that holds the field
	fielddesc_t* pTypeDesc;
};

class ISaveRestoreOps
{
public:
	virtual void Save(const SaveRestoreFieldInfo_t& fieldInfo, ISave* save) = 0;
	virtual void Restore(const SaveRestoreFieldInfo_t& fieldInfo, IRestore* restore) = 0;
	virtual bool IsEmpty(const SaveRestoreFieldInfo_t& fieldInfo) = 0;
	virtual void MakeEmpty(const SaveRestoreFieldInfo_t& fieldInfo) = 0;
	virtual bool Parse(const SaveRestoreFieldInfo_t& fieldInfo, const char* value) = 0;

protected:
	~ISaveRestoreOps() = default;
};

class CDefSaveRestoreOps : public ISaveRestoreOps
{
public:
	void Save(const SaveRestoreFieldInfo_t&, ISave*) override {}
	void Restore(const SaveRestoreFieldInfo_t&, IRestore*) override {}
	bool IsEmpty(const SaveRestoreFieldInfo_t&) override { return false; }
	void MakeEmpty(const SaveRestoreFieldInfo_t&) override {}
	bool Parse(const SaveRestoreFieldInfo_t&, const char*) override { return false; }
};

// The operations of a field of object pointers: empty when every pointer of the field is null;
// emptying nulls them.
class CClassPtrSaveRestoreOps : public CDefSaveRestoreOps
{
public:
	bool IsEmpty(const SaveRestoreFieldInfo_t& fieldInfo) override;
	void MakeEmpty(const SaveRestoreFieldInfo_t& fieldInfo) override;
};

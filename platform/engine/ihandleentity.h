#pragma once
// An object the entity lists hold: it knows the handle it was registered under.
class CBaseHandle;

class IHandleEntity
{
public:
	virtual ~IHandleEntity() = default;
	virtual void SetRefHandle(const CBaseHandle& handle) = 0;
	virtual const CBaseHandle& GetRefHandle() const = 0;
};

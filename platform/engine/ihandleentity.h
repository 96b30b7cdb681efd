#pragma once
// An object the entity lists hold: it knows the handle it was registered under.
class CHandleBase;

class IHandleEntity
{
public:
	virtual ~IHandleEntity() = default;
	virtual void SetRefHandle(const CHandleBase& handle) = 0;
	virtual const CHandleBase& GetRefHandle() const = 0;
};

#pragma once
// A pose's working arrays: room for as many bones as a model may have, of which
// only the model's own are made (each set to zero as a fresh value is). Nothing
// reads past a model's bones, so a pose of a few bones does not clear the room
// of a hundred and twenty-eight on every set-up.
#include <algorithm>
#include <memory>

#include "brodel1/math/vector.h"
#include "shared/animation/bone_setup.h"

template <class T> class CBoneArray
{
public:
	explicit CBoneArray(int bones)
	{
		std::uninitialized_value_construct_n(Data(), std::clamp(bones, 0, STUDIO_MAX_BONES));
	}
	CBoneArray(const CBoneArray&) = delete;
	CBoneArray& operator=(const CBoneArray&) = delete;
	T* Data() { return reinterpret_cast<T*>(m_storage); }
	operator T*() { return Data(); }

private:
	alignas(T) unsigned char m_storage[sizeof(T) * STUDIO_MAX_BONES];
};

#include "brodel1/mempool/libraryowned.h"

#include <vector>

namespace
{
class CLibraryTeardown
{
public:
	~CLibraryTeardown()
	{
		while (!m_kept.empty())
		{
			const Kept kept = m_kept.back();
			m_kept.pop_back();
			kept.release(kept.object);
		}
	}
	void Add(void* object, void (*release)(void*)) { m_kept.push_back({object, release}); }

private:
	struct Kept
	{
		void* object;
		void (*release)(void*);
	};
	std::vector<Kept> m_kept;
};

// Made before every other static object of the library, so destroyed after all of them.
__attribute__((init_priority(101))) CLibraryTeardown g_LibraryTeardown;
} // namespace

void KeepUntilUnload(void* object, void (*release)(void*))
{
	if (object && release)
		g_LibraryTeardown.Add(object, release);
}

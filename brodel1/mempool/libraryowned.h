#pragma once
// Objects a library makes on first use and keeps for as long as it is loaded: the
// registries, lists and managers that entities and other static objects still reach
// while the library unloads. Each is freed as the library unloads, after every other
// static object of the library is gone, so that nothing they hold outlives it.

// Frees object with release once the library's other static objects are gone; the last
// kept is freed first.
void KeepUntilUnload(void* object, void (*release)(void*));

// Keeps object so, and answers it: static T* one = LibraryOwned(new T);
template <class T>
T* LibraryOwned(T* object)
{
	KeepUntilUnload(object, [](void* kept) { delete static_cast<T*>(kept); });
	return object;
}

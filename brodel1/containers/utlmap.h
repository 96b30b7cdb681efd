#pragma once
// Ordered map: a sorted tree whose element is a key followed by a value and
// whose less function compares the keys only. Insert does not look for an
// equal key; equal keys are kept in insertion order.
#include "brodel1/containers/utlsortedtree.h"

template <typename K, typename T, typename I = unsigned short> class CUtlMap
{
public:
	typedef K KeyType_t;
	typedef T ElemType_t;
	typedef I IndexType_t;
	typedef bool (*LessFunc_t)(const K&, const K&);

	struct Node_t
	{
		K key;
		T elem;
	};

	class CKeyLess
	{
	public:
		CKeyLess(LessFunc_t lessFunc = nullptr) : m_LessFunc(lessFunc) {}
		bool operator()(const Node_t& left, const Node_t& right) const { return m_LessFunc(left.key, right.key); }
		LessFunc_t m_LessFunc;
	};

	typedef CUtlSortedTree<Node_t, I, CKeyLess> CTree;

	explicit CUtlMap(int growSize = 0, int initSize = 0, LessFunc_t lessfunc = nullptr)
		: m_Tree(growSize, initSize, CKeyLess(lessfunc)), m_LessFunc(lessfunc)
	{
	}
	explicit CUtlMap(LessFunc_t lessfunc) : CUtlMap(0, 0, lessfunc) {}

	void SetLessFunc(LessFunc_t func)
	{
		m_LessFunc = func;
		m_Tree.SetLessFunc(CKeyLess(func));
	}

	T& operator[](I i) { return m_Tree.Element(i).elem; }
	const T& operator[](I i) const { return m_Tree.Element(i).elem; }
	T& Element(I i) { return m_Tree.Element(i).elem; }
	const T& Element(I i) const { return m_Tree.Element(i).elem; }
	const K& Key(I i) const { return m_Tree.Element(i).key; }

	unsigned int Count() const { return m_Tree.Count(); }
	I MaxElement() const { return m_Tree.MaxElement(); }
	bool IsValidIndex(I i) const { return m_Tree.IsValidIndex(i); }
	static I InvalidIndex() { return CTree::InvalidIndex(); }

	I Find(const K& key) const
	{
		I i = m_Tree.Root();
		while (i != InvalidIndex())
		{
			const K& k = m_Tree.Element(i).key;
			if (m_LessFunc(key, k))
				i = m_Tree.LeftChild(i);
			else if (m_LessFunc(k, key))
				i = m_Tree.RightChild(i);
			else
				break;
		}
		return i;
	}

	I Insert(const K& key, const T& insert)
	{
		// Copies first: key or value may live in the tree's storage, which may move.
		K keyCopy(key);
		T elemCopy(insert);
		I i = InsertNode(keyCopy);
		m_Tree.Element(i).elem = elemCopy;
		return i;
	}
	// The value is default-initialised for the caller to fill.
	I Insert(const K& key)
	{
		K keyCopy(key);
		return InsertNode(keyCopy);
	}

	void RemoveAt(I i) { m_Tree.Remove(i); }
	bool Remove(const K& key)
	{
		I i = Find(key);
		if (i == InvalidIndex())
			return false;
		m_Tree.Remove(i);
		return true;
	}
	void RemoveAll() { m_Tree.RemoveAll(); }
	void Purge() { m_Tree.Purge(); }

	I First() const { return m_Tree.First(); }
	I Next(I i) const { return m_Tree.Next(i); }

private:
	I InsertNode(const K& key)
	{
		I parent = InvalidIndex();
		bool leftchild = false;
		I i = m_Tree.Root();
		while (i != InvalidIndex())
		{
			parent = i;
			leftchild = m_LessFunc(key, m_Tree.Element(i).key);
			i = leftchild ? m_Tree.LeftChild(i) : m_Tree.RightChild(i);
		}
		i = m_Tree.InsertUnder(parent, leftchild);
		m_Tree.Element(i).key = key;
		return i;
	}

	CTree m_Tree;
	LessFunc_t m_LessFunc;
};

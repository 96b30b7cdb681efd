#pragma once
// Red-black tree whose nodes live in one growable array and link by small
// integer index. The less function alone decides order and equality; equal
// elements go to the right of existing ones, so an in-order walk yields them
// in insertion order. A node is free when its left link holds its own index.
#include <limits>

#include "brodel1/containers/utlmemory.h"

template <class T, class I = unsigned short, typename L = bool (*)(const T&, const T&)> class CUtlSortedTree
{
public:
	typedef T ElemType_t;
	typedef I IndexType_t;
	typedef L LessFunc_t;

	enum NodeColor_t
	{
		RED = 0,
		BLACK = 1
	};

	struct Links_t
	{
		I m_Left;
		I m_Right;
		I m_Parent;
		I m_Tag; // colour
	};
	struct Node_t : Links_t
	{
		T m_Data;
	};

	explicit CUtlSortedTree(int growSize = 0, int initSize = 0, const LessFunc_t& lessfunc = LessFunc_t())
		: m_LessFunc(lessfunc), m_Elements(growSize, initSize)
	{
		ResetDbgInfo();
	}
	explicit CUtlSortedTree(const LessFunc_t& lessfunc) : CUtlSortedTree(0, 0, lessfunc) {}
	~CUtlSortedTree() { m_Elements.Purge(); }

	CUtlSortedTree(const CUtlSortedTree&) = delete;
	CUtlSortedTree& operator=(const CUtlSortedTree&) = delete;

	void SetLessFunc(const LessFunc_t& func) { m_LessFunc = func; }

	T& operator[](I i) { return Node(i).m_Data; }
	const T& operator[](I i) const { return Node(i).m_Data; }
	T& Element(I i) { return Node(i).m_Data; }
	const T& Element(I i) const { return Node(i).m_Data; }

	I Root() const { return m_Root; }
	unsigned int Count() const { return (unsigned int)m_NumElements; }
	// The high-water mark: every slot ever used lies below it.
	I MaxElement() const { return m_LastAlloc; }
	int NumAllocated() const { return m_Elements.NumAllocated(); }

	I Parent(I i) const { return Links(i).m_Parent; }
	I LeftChild(I i) const { return Links(i).m_Left; }
	I RightChild(I i) const { return Links(i).m_Right; }
	bool IsRed(I i) const { return Links(i).m_Tag == RED; }
	bool IsBlack(I i) const { return Links(i).m_Tag == BLACK; }

	static I InvalidIndex() { return I(~I(0)); }
	bool IsValidIndex(I i) const
	{
		if (i == InvalidIndex() || int64_t(i) < 0 || int64_t(i) >= int64_t(m_LastAlloc))
			return false;
		return Links(i).m_Left != i;
	}

	I Find(const T& search) const
	{
		I current = m_Root;
		while (current != InvalidIndex())
		{
			if (m_LessFunc(search, Element(current)))
				current = LeftChild(current);
			else if (m_LessFunc(Element(current), search))
				current = RightChild(current);
			else
				break;
		}
		return current;
	}

	I Insert(const T& insert)
	{
		if (AliasesStorage(insert))
		{
			T copy(insert);
			return Insert(copy);
		}
		I parent = InvalidIndex();
		bool leftchild = false;
		I current = m_Root;
		while (current != InvalidIndex())
		{
			parent = current;
			leftchild = m_LessFunc(insert, Element(current));
			current = leftchild ? LeftChild(current) : RightChild(current);
		}
		I newNode = InsertNodeUnder(parent, leftchild);
		new (&Element(newNode)) T(insert);
		return newNode;
	}

	// Links a new node under parent (as the root when parent is invalid); the
	// element is default-initialised for the caller to fill.
	I InsertUnder(I parent, bool leftchild)
	{
		I newNode = InsertNodeUnder(parent, leftchild);
		new (&Element(newNode)) T;
		return newNode;
	}

	I First() const
	{
		I i = m_Root;
		while (LeftChild(i) != InvalidIndex())
			i = LeftChild(i);
		return i;
	}

	I Next(I i) const
	{
		if (i == InvalidIndex())
			return i;
		if (RightChild(i) != InvalidIndex())
		{
			i = RightChild(i);
			while (LeftChild(i) != InvalidIndex())
				i = LeftChild(i);
			return i;
		}
		I parent = Parent(i);
		while (parent != InvalidIndex() && RightChild(parent) == i)
		{
			i = parent;
			parent = Parent(i);
		}
		return parent;
	}

	// Unlinks the node and frees its slot. The element is not destroyed; other
	// nodes keep their indices.
	void Remove(I z)
	{
		if (!IsValidIndex(z))
			return;

		I y = (LeftChild(z) == InvalidIndex() || RightChild(z) == InvalidIndex()) ? z : Leftmost(RightChild(z));
		I x = LeftChild(y) != InvalidIndex() ? LeftChild(y) : RightChild(y);
		I xParent = Parent(y);

		if (x != InvalidIndex())
			Links(x).m_Parent = xParent;
		ReplaceChild(xParent, y, x);
		bool removedBlack = IsBlack(y);

		if (y != z)
		{
			// The successor takes z's place, so indices of live nodes never change.
			if (xParent == z)
				xParent = y;
			Links_t& ly = Links(y);
			const Links_t& lz = Links(z);
			ly.m_Parent = lz.m_Parent;
			ly.m_Left = lz.m_Left;
			ly.m_Right = lz.m_Right;
			ly.m_Tag = lz.m_Tag;
			ReplaceChild(ly.m_Parent, z, y);
			if (ly.m_Left != InvalidIndex())
				Links(ly.m_Left).m_Parent = y;
			if (ly.m_Right != InvalidIndex())
				Links(ly.m_Right).m_Parent = y;
		}

		// Without a child to carry the missing black the tree keeps its order but may lose some balance.
		if (removedBlack && x != InvalidIndex())
			RemoveRebalance(x, xParent);

		Links_t& lz = Links(z);
		lz.m_Left = z;
		lz.m_Right = m_FirstFree;
		lz.m_Parent = InvalidIndex();
		m_FirstFree = z;
		m_NumElements = I(m_NumElements - 1);
	}

	// Every used slot becomes free in ascending order; storage and the
	// high-water mark stay. Elements are not destroyed.
	void RemoveAll()
	{
		I next = InvalidIndex();
		for (int64_t i = int64_t(m_LastAlloc) - 1; i >= 0; --i)
		{
			Links_t& l = Links(I(i));
			l.m_Left = I(i);
			l.m_Right = next;
			next = I(i);
		}
		m_FirstFree = m_LastAlloc > 0 ? I(0) : InvalidIndex();
		m_Root = InvalidIndex();
		m_NumElements = 0;
	}

	// Back to the constructed state without storage.
	void Purge()
	{
		RemoveAll();
		m_FirstFree = InvalidIndex();
		m_LastAlloc = 0;
		m_Elements.Purge();
		ResetDbgInfo();
	}

private:
	Node_t& Node(I i) { return m_Elements[int(i)]; }
	const Node_t& Node(I i) const { return m_Elements[int(i)]; }

	// Links of "no node" read as one shared black record with invalid links.
	const Links_t& Links(I i) const { return i == InvalidIndex() ? s_Sentinel : Node(i); }
	Links_t& Links(I i) { return Node(i); }

	void SetColor(I i, NodeColor_t c)
	{
		if (i != InvalidIndex())
			Links(i).m_Tag = I(c);
	}
	NodeColor_t Color(I i) const { return NodeColor_t(Links(i).m_Tag); }

	I Leftmost(I i) const
	{
		while (LeftChild(i) != InvalidIndex())
			i = LeftChild(i);
		return i;
	}

	// Points parent's link that named oldChild at newChild (the root when parent is invalid).
	void ReplaceChild(I parent, I oldChild, I newChild)
	{
		if (parent == InvalidIndex())
			m_Root = newChild;
		else if (LeftChild(parent) == oldChild)
			Links(parent).m_Left = newChild;
		else
			Links(parent).m_Right = newChild;
	}

	static constexpr I MaxSlots()
	{
		return std::numeric_limits<I>::is_signed ? std::numeric_limits<I>::max() : I(~I(0));
	}

	I NewNode()
	{
		I elem;
		if (m_FirstFree == InvalidIndex())
		{
			if (m_LastAlloc == MaxSlots())
				utl::Overflow("CUtlSortedTree overflow!\n");
			if (int64_t(m_LastAlloc) >= m_Elements.NumAllocated())
			{
				m_Elements.Grow(1);
				ResetDbgInfo();
				if (int64_t(m_LastAlloc) >= m_Elements.NumAllocated())
					utl::Overflow("CUtlSortedTree overflow!\n"); // external storage is full
			}
			elem = m_LastAlloc;
			m_LastAlloc = I(m_LastAlloc + 1);
		}
		else
		{
			elem = m_FirstFree;
			m_FirstFree = Links(elem).m_Right;
		}
		return elem;
	}

	I InsertNodeUnder(I parent, bool leftchild)
	{
		I elem = NewNode();
		Links_t& l = Links(elem);
		l.m_Left = l.m_Right = InvalidIndex();
		l.m_Parent = parent;
		l.m_Tag = I(RED);
		if (parent == InvalidIndex())
			m_Root = elem;
		else if (leftchild)
			Links(parent).m_Left = elem;
		else
			Links(parent).m_Right = elem;
		InsertRebalance(elem);
		m_NumElements = I(m_NumElements + 1);
		return elem;
	}

	void RotateLeft(I elem)
	{
		I right = RightChild(elem);
		Links(elem).m_Right = LeftChild(right);
		if (LeftChild(right) != InvalidIndex())
			Links(LeftChild(right)).m_Parent = elem;
		Links(right).m_Parent = Parent(elem);
		ReplaceChild(Parent(elem), elem, right);
		Links(right).m_Left = elem;
		Links(elem).m_Parent = right;
	}

	void RotateRight(I elem)
	{
		I left = LeftChild(elem);
		Links(elem).m_Left = RightChild(left);
		if (RightChild(left) != InvalidIndex())
			Links(RightChild(left)).m_Parent = elem;
		Links(left).m_Parent = Parent(elem);
		ReplaceChild(Parent(elem), elem, left);
		Links(left).m_Right = elem;
		Links(elem).m_Parent = left;
	}

	void InsertRebalance(I elem)
	{
		while (elem != m_Root && IsRed(Parent(elem)))
		{
			I parent = Parent(elem);
			I grandparent = Parent(parent);
			if (parent == LeftChild(grandparent))
			{
				I uncle = RightChild(grandparent);
				if (IsRed(uncle))
				{
					SetColor(parent, BLACK);
					SetColor(uncle, BLACK);
					SetColor(grandparent, RED);
					elem = grandparent;
				}
				else
				{
					if (elem == RightChild(parent))
					{
						elem = parent;
						RotateLeft(elem);
						parent = Parent(elem);
						grandparent = Parent(parent);
					}
					SetColor(parent, BLACK);
					SetColor(grandparent, RED);
					RotateRight(grandparent);
				}
			}
			else
			{
				I uncle = LeftChild(grandparent);
				if (IsRed(uncle))
				{
					SetColor(parent, BLACK);
					SetColor(uncle, BLACK);
					SetColor(grandparent, RED);
					elem = grandparent;
				}
				else
				{
					if (elem == LeftChild(parent))
					{
						elem = parent;
						RotateRight(elem);
						parent = Parent(elem);
						grandparent = Parent(parent);
					}
					SetColor(parent, BLACK);
					SetColor(grandparent, RED);
					RotateLeft(grandparent);
				}
			}
		}
		SetColor(m_Root, BLACK);
	}

	// From x, which stands where a black node was spliced out; its parent is
	// carried along as x climbs.
	void RemoveRebalance(I x, I xParent)
	{
		while (x != m_Root && IsBlack(x))
		{
			if (x == LeftChild(xParent))
			{
				I w = RightChild(xParent);
				if (IsRed(w))
				{
					SetColor(w, BLACK);
					SetColor(xParent, RED);
					RotateLeft(xParent);
					w = RightChild(xParent);
				}
				if (IsBlack(LeftChild(w)) && IsBlack(RightChild(w)))
				{
					SetColor(w, RED);
					x = xParent;
					xParent = Parent(x);
				}
				else
				{
					if (IsBlack(RightChild(w)))
					{
						SetColor(LeftChild(w), BLACK);
						SetColor(w, RED);
						RotateRight(w);
						w = RightChild(xParent);
					}
					SetColor(w, Color(xParent));
					SetColor(xParent, BLACK);
					SetColor(RightChild(w), BLACK);
					RotateLeft(xParent);
					x = m_Root;
					xParent = InvalidIndex();
				}
			}
			else
			{
				I w = LeftChild(xParent);
				if (IsRed(w))
				{
					SetColor(w, BLACK);
					SetColor(xParent, RED);
					RotateRight(xParent);
					w = LeftChild(xParent);
				}
				if (IsBlack(RightChild(w)) && IsBlack(LeftChild(w)))
				{
					SetColor(w, RED);
					x = xParent;
					xParent = Parent(x);
				}
				else
				{
					if (IsBlack(LeftChild(w)))
					{
						SetColor(RightChild(w), BLACK);
						SetColor(w, RED);
						RotateLeft(w);
						w = LeftChild(xParent);
					}
					SetColor(w, Color(xParent));
					SetColor(xParent, BLACK);
					SetColor(LeftChild(w), BLACK);
					RotateRight(xParent);
					x = m_Root;
					xParent = InvalidIndex();
				}
			}
		}
		SetColor(x, BLACK);
	}

	bool AliasesStorage(const T& v) const
	{
		const char* p = reinterpret_cast<const char*>(&v);
		const char* base = reinterpret_cast<const char*>(m_Elements.Base());
		return base && p >= base && p < base + size_t(m_Elements.NumAllocated()) * sizeof(Node_t);
	}

	void ResetDbgInfo() { m_pElements = m_Elements.Base(); }

	static const Links_t s_Sentinel;

	LessFunc_t m_LessFunc;
	CUtlMemory<Node_t> m_Elements;
	I m_Root = InvalidIndex();
	I m_NumElements = 0;
	I m_FirstFree = InvalidIndex();
	I m_LastAlloc = 0;
	// Kept only for inspection in a debugger.
	Node_t* m_pElements;
};

template <class T, class I, typename L>
const typename CUtlSortedTree<T, I, L>::Links_t CUtlSortedTree<T, I, L>::s_Sentinel = {
	I(~I(0)), I(~I(0)), I(~I(0)), I(CUtlSortedTree<T, I, L>::BLACK)};

// The name some callers know the tree by.
template <class T, class I = unsigned short, typename L = bool (*)(const T&, const T&)>
using CUtlRBTree = CUtlSortedTree<T, I, L>;

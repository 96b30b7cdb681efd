#pragma once
// A frame's list of draw records that lends the storage of earlier frames' records to new ones:
// a record with ResetKeepingBuffers() is taken from the spare ones when there are any.
#include <utility>
#include <vector>

// A new record at the end of the frame's list (by place: taking another may move it).
template <class Record> Record& TakeFrameRecord(std::vector<Record>& frame, std::vector<Record>& spare)
{
	if (spare.empty())
		frame.emplace_back();
	else
	{
		frame.push_back(std::move(spare.back()));
		spare.pop_back();
		frame.back().ResetKeepingBuffers();
	}
	return frame.back();
}

// The frame's records become spare ones (the two lists trade places when no spare is left over).
template <class Record> void SpareFrameRecords(std::vector<Record>& frame, std::vector<Record>& spare)
{
	if (spare.empty())
		spare.swap(frame);
	else
	{
		for (Record& record : frame)
			spare.push_back(std::move(record));
	}
	frame.clear();
}

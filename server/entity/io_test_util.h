#pragma once
// A test entity with inputs that record what reaches them.
#include "server/entity/baseentity.h"

class CIoProbe : public CBaseEntity
{
public:
	QV_CLASS(CIoProbe, CBaseEntity);
	DATA_DECLARE();

	void Spawn() override;
	void InputRecord(InputData& data);
	void InputRequeue(InputData& data);
	void InputCancelMine(InputData& data);
	void InputNumber(InputData& data);

	COutputEvent m_OnEvent;
	int m_requeues = 0;
	CValuesByOutputID m_numbers; // what "Number" received, by sender
};

// Created by class name, not spawned.
CIoProbe* CreateProbe(const char* name, const char* className = "io_probe");

#include "server/ai/ai_baseactor.h"

CAI_BaseActor::CAI_BaseActor() = default;

CAI_BaseActor::~CAI_BaseActor() { delete m_pExpresser; }

CAI_Expresser* CAI_BaseActor::CreateExpresser() { return InstallExpresser(new CAI_Expresser(this)); }

CAI_Expresser* CAI_BaseActor::InstallExpresser(CAI_Expresser* expresser)
{
	if (expresser != m_pExpresser)
		delete m_pExpresser;
	m_pExpresser = expresser;
	if (m_pExpresser)
		m_pExpresser->SetSink(this);
	return m_pExpresser;
}

bool CAI_BaseActor::CreateComponents()
{
	if (!BaseClass::CreateComponents())
		return false;
	if (!m_pExpresser)
		CreateExpresser();
	return m_pExpresser != nullptr;
}

int CAI_BaseActor::Save(ISave& save)
{
	const int result = BaseClass::Save(save);
	if (result)
	{
		if (m_pExpresser)
			m_pExpresser->Save(save);
		SaveLook(save);
	}
	return result;
}

int CAI_BaseActor::Restore(IRestore& restore)
{
	const int result = BaseClass::Restore(restore);
	if (result)
	{
		if (!m_pExpresser)
			CreateExpresser();
		m_pExpresser->Restore(restore);
		RestoreLook(restore);
	}
	return result;
}

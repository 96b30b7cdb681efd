/*
 * Gives an actor its expresser, which the actor owns and deletes. Component creation makes one if
 * none is installed yet, and the save operations at the end write its block and read it back.
 */
#include "server/ai/ai_baseactor.h"
#include "server/ai_behaviors/speech/ai_speech.h"
#include "shared/entity/saverestore_ops.h"

CAI_BaseActor::CAI_BaseActor() = default;

CAI_BaseActor::~CAI_BaseActor() { delete m_pExpresser; }

CAI_Expresser* CAI_BaseActor::CreateExpresser() { return InstallExpresser(new CAI_Expresser(this)); }

CAI_Expresser* CAI_BaseActor::InstallExpresser(CAI_Expresser* expresser)
{
	// Installing the expresser already held must not delete it, as the same pointer is stored
	// again below.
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

namespace
{
// The actor's expresser as the last field of its table, saved with the expresser's own block.
class CExpresserSaveRestoreOps final : public CDefSaveRestoreOps
{
public:
	static CAI_Expresser*& ExpresserOf(const SaveRestoreFieldInfo_t& info)
	{
		return *static_cast<CAI_Expresser**>(info.pField);
	}
	void Save(const SaveRestoreFieldInfo_t& info, ISave* save) override { ExpresserOf(info)->Save(*save); }
	void Restore(const SaveRestoreFieldInfo_t& info, IRestore* restore) override
	{
		// The saved block is read into an existing object. Creation goes through the virtual
		// method, so a derived actor gets its own kind.
		if (!ExpresserOf(info))
			static_cast<CAI_BaseActor*>(info.pOwner)->CreateExpresser();
		ExpresserOf(info)->Restore(*restore);
	}
	bool IsEmpty(const SaveRestoreFieldInfo_t& info) override { return ExpresserOf(info) == nullptr; }
};
} // namespace

ISaveRestoreOps* ActorExpresserSaveRestoreOps()
{
	static CExpresserSaveRestoreOps ops;
	return &ops;
}

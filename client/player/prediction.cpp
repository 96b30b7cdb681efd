/*
 * Runs the local player's unacknowledged commands ahead of the server and reconciles the outcome
 * with what arrives. On the packet side, PostNetworkDataReceived compares predicted slots with the
 * received state; on the frame side, Update restores a starting state and PerformPrediction runs
 * the commands still needed through RunSimulation. A command's results go to a slot counted from 0
 * at the first command after the acknowledged one, and slot -1 stands for the received state.
 * m_nCommandsPredicted tells how many slots are valid and links the two sides, so whatever makes
 * slots meaningless must reset it.
 */
#include "client/player/prediction.h"

#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/interface/interface.h"
#include "brodel1/math/mathlib.h"
#include "client/animation/bone_setup.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/c_tracefilters.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/dt_recv.h"
#include "platform/engine/engine_client.h"
#include "client/entry/predictablelist.h"
#include "client/entry/predictableid.h"
#include "client/entry/prediction_fields.h"
#include "client/hud/hud_pdumppanel.h"
#include "shared/effects/predictionsystem.h"
#include "client/view/cliententitylist.h"
#include <cstring>
#include <strings.h>
#include <string>
#include <algorithm>
#include "client/player/c_baseplayer.h"
#include "client/player/c_basecombatweapon.h"
#include "client/entry/client_game.h"
#include "client/player/iclientvehicle.h"
#include "client/player/input.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "shared/movement/gamemovement.h"
#include "shared/movement/imovehelper.h"
#include "shared/entry/usercmd.h"

namespace
{
CPrediction g_Prediction;

// The prediction loop stops below this value, so a run reaches at most the 89th command after the
// acknowledged one, whose results go to slot 88.
constexpr int kMaxPredictedCommands = 90;
// An origin error counts when it is above the minimum and not above the maximum: 0.5 is ignored,
// 0.6 and 64 are reported, 65 is taken as a teleport.
constexpr float kMinErrorReported = 0.5f;
constexpr float kMaxErrorReported = 64.0f;

ConVar cl_predict("cl_predict", "1", 0x200, "Perform client side prediction.");
ConVar cl_predictweapons("cl_predictweapons", "1", 0x200, "Perform client side prediction of weapon effects.");
ConVar cl_lagcompensation("cl_lagcompensation", "1", 0x200,
						  "Perform server side lag compensation of weapon firing events.");
ConVar cl_showerror("cl_showerror", "0", 0x4000,
					"Show prediction errors, 2 for above plus detailed field deltas.");
ConVar cl_idealpitchscale("cl_idealpitchscale", "0.8", 0);
ConVar cl_predictionlist("cl_predictionlist", "0", 0, "Show which entities are predicting\n");
ConVar cl_pdump("cl_pdump", "-1", 0, "Dump info about this entity to screen.");
ConVar cl_pclass("cl_pclass", "", 0, "Dump entity by prediction classname.");
ConVar cl_pred_optimize("cl_pred_optimize", "2", 0,
						"Optimize for not copying data if didn't receive a network update (1), and also for not "
						"repredicting if there were no errors (2).");
ConVar pwatchent("pwatchent", "-1", 0, "Entity to watch for prediction system changes.");
ConVar pwatchvar("pwatchvar", "", 0, "Entity variable to watch in prediction system for changes.");

constexpr int kFlagOnGround = 0x1;
constexpr int kFlagAtControls = 0x40;
constexpr int kSuitDeviceSprint = 0x1;
constexpr int kEFlagDirtyAbs = 0x800 | 0x1000 | 0x2000;
constexpr int kFlagStaticProp = 0x40000;

// Empty entries are skipped. Callbacks should not take entities off the list, since that could
// shift entries under the index; the loops that release entities walk from the end instead.
template <class F> void ForEachPredictable(F&& f)
{
	// Re-read the count: entities may be made while predicting.
	for (int i = 0; i < predictables()->CountPredictables(); ++i)
	{
		if (C_BaseEntity* entity = predictables()->GetPredictable(i))
			f(entity);
	}
}
// A notify line that lives two seconds in the fixed-width font.
con_nprint_t NotifyLine(int index, float red, float green, float blue)
{
	con_nprint_t line;
	line.index = index;
	line.time_to_live = 2.0f;
	line.color[0] = red, line.color[1] = green, line.color[2] = blue;
	line.fixed_width_font = true;
	return line;
}

// Bytes as a person reads them.
std::string ReadableBytes(size_t bytes)
{
	char text[32];
	// The units step by 1024: 1023 gives "1023 bytes", 1536 gives "1.50 KB".
	if (bytes >= 1024u * 1024u)
		snprintf(text, sizeof(text), "%.2f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
	else if (bytes >= 1024u)
		snprintf(text, sizeof(text), "%.2f KB", static_cast<double>(bytes) / 1024.0);
	else
		snprintf(text, sizeof(text), "%zu bytes", bytes);
	return text;
}

// "cl_predictionlist": one notify line per predicted entity, with its sizes from 2 on, the
// rest of the first 20 lines blanked.
class PredictionListLines
{
public:
	// Each call takes the next notify line and, with sizes, adds to the totals that Finish prints,
	// so Finish has to come after the last Add.
	void Add(C_BaseEntity* entity, bool withSizes)
	{
		if (!engine)
			return;
		char index[32];
		// A negative entity index says nothing about which entity it is, so such an entity is
		// listed by its handle.
		if (entity->entindex() >= 0)
			snprintf(index, sizeof(index), "%i", entity->entindex());
		else
			snprintf(index, sizeof(index), "handle %u", entity->GetRefEHandle().ToInt());
		const char* kind = entity->IsClientCreated() ? "client created" : "predicted";
		con_nprint_t line = NotifyLine(m_line++, 0.8f, 1.0f, 1.0f);
		if (!withSizes)
		{
			engine->Con_NXPrintf(&line, "%15s %30s: %15s", index, entity->GetClassname(), kind);
			return;
		}
		// The received state and one copy per outstanding command.
		const size_t classSize = ClientClassSize(entity->GetClientClass());
		const size_t predictionSize = static_cast<size_t>(entity->GetPredictionStorageSize()) * 91;
		m_classTotal += classSize;
		m_predictionTotal += predictionSize;
		engine->Con_NXPrintf(&line, "%15s %30s (%5i / %5i bytes): %15s", index, entity->GetClassname(),
							 static_cast<int>(classSize), static_cast<int>(predictionSize), kind);
	}
	void Finish(bool withSizes)
	{
		if (!engine)
			return;
		if (withSizes)
		{
			con_nprint_t line = NotifyLine(m_line++, 0.8f, 1.0f, 1.0f);
			engine->Con_NXPrintf(&line, "%15s %27s (%s / %s)  %14s", "totals:", "", ReadableBytes(m_classTotal).c_str(),
								 ReadableBytes(m_predictionTotal).c_str(), "");
		}
		// Notify lines live two seconds, so entries of a longer list from an earlier update would
		// still show below this one unless they were overwritten.
		for (; m_line < 20; ++m_line)
		{
			con_nprint_t line = NotifyLine(m_line, 0.8f, 1.0f, 1.0f);
			engine->Con_NXPrintf(&line, "%s", "");
		}
	}

private:
	int m_line = 0;
	size_t m_classTotal = 0;
	size_t m_predictionTotal = 0;
};

// The offset is looked up by name in the player's prediction description; CheckError gives up when
// it is negative.
int PredictedOriginOffset(C_BasePlayer* player)
{
	return PredictionFieldOffset(player->GetPredictionDescMap(), "m_vecNetworkOrigin");
}
} // namespace

// The ideal pitch from ground heights sampled ahead; NaN keeps the current one.
float IdealPitchFromHeights(const float* heights, int count, float scale);

CPrediction* prediction = &g_Prediction;

QV_INTERFACE_GLOBAL(CPrediction, IPrediction, QV_VERSION_CLIENT_PREDICTION, g_Prediction);

bool CPrediction::PredictionEnabled() { return cl_predict.GetInt() != 0; }

int CPrediction::ShowErrorLevel() { return cl_showerror.GetInt(); }

// Records the setting at start, so that PostNetworkDataReceived acts only on a later change of
// "cl_predict".
void CPrediction::Init() { m_bOldCLPredictValue = cl_predict.GetInt() != 0; }

void CPrediction::SetLocalViewAngles(const QAngle& angles)
{
	// Stored before the player is looked up, so the angles survive while there is no local player.
	m_LocalViewAngles = angles;
	// The mouse between commands turns the view at once, not at the next predicted command.
	if (C_BasePlayer* player = C_BasePlayer::GetLocalPlayer())
		player->SetEyeAngles(angles);
}

// Drops what is known about earlier predictions. With the start frame at -1 the next Update no
// longer matches the previous frame and starts again from the received state.
void CPrediction::OnReceivedUncompressedPacket()
{
	m_nCommandsPredicted = 0;
	m_nServerCommandsAcknowledged = 0;
	m_nPreviousStartFrame = -1;
}

int CPrediction::GetWaterLevel()
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	return player ? player->m_nWaterLevel : 0;
}

void CPrediction::GetViewOrigin(Vector& origin)
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	origin = player ? player->GetAbsOrigin() : Vector();
}

// Moves the local and the networked origin together, because SetupMove starts the next command
// from the networked one. The interpolation history is reset so that the view doesn't slide over
// from the old place.
void CPrediction::SetViewOrigin(Vector& origin)
{
	if (C_BasePlayer* player = C_BasePlayer::GetLocalPlayer())
	{
		player->SetLocalOrigin(origin);
		player->m_vecNetworkOrigin = origin;
		player->ResetOriginInterpolation();
	}
}

void CPrediction::GetViewAngles(QAngle& angles)
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	angles = player ? player->GetAbsAngles() : QAngle();
}

void CPrediction::SetViewAngles(QAngle& angles)
{
	if (C_BasePlayer* player = C_BasePlayer::GetLocalPlayer())
	{
		player->SetLocalAngles(angles);
		player->m_angNetworkAngles = angles;
		player->ResetAnglesInterpolation();
	}
}

// Reads the player's predicted eye angles, unlike the const overload, which returns the angles
// last stored here.
void CPrediction::GetLocalViewAngles(QAngle& angles)
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	angles = player ? player->GetEyeAnglesPredicted() : QAngle();
}

// The cast selects the overload taking a const reference; without it this method would call itself
// without end.
void CPrediction::SetLocalViewAngles(QAngle& angles) { SetLocalViewAngles(static_cast<const QAngle&>(angles)); }

// Ends prediction for the whole list: entities the client created are released, the others only
// stop predicting and live on. The walk goes from the end so that entries leaving the list don't
// make it skip others.
void CPrediction::ShutdownPredictables()
{
	int predicted = 0, created = 0;
	for (int i = predictables()->CountPredictables() - 1; i >= 0; --i)
	{
		C_BaseEntity* entity = predictables()->GetPredictable(i);
		if (!entity)
			continue;
		if (entity->IsClientCreated())
		{
			++created;
			entity->Release();
		}
		else
		{
			++predicted;
			entity->StopPredicting();
		}
	}
	if (predicted || created)
		Msg("Shutdown %i predictable entities and %i client-created entities\n", predicted, created);
}

void CPrediction::PreEntityPacketReceived(int commandsAcknowledged, int currentWorldUpdatePacket)
{
	QV_PROFILE_BUDGET("CPrediction::PreEntityPacketReceived", QV_BUDGET_OTHER);
	// Recorded ahead of the early returns, so the number is current even with prediction off;
	// RemoveStalePredictedEntities compares against it.
	m_nIncomingPacketNumber = currentWorldUpdatePacket;
	if (!cl_predict.GetInt())
	{
		ShutdownPredictables();
		return;
	}
	if (!C_BasePlayer::GetLocalPlayer())
		return;
	// Mended: a count above what was predicted names a slot of some older command.
	int acknowledged = commandsAcknowledged > 0 && commandsAcknowledged <= m_nCommandsPredicted ? commandsAcknowledged : 0;
	// Entities get the checked count: with 3 commands predicted, an acknowledgement of 2 is passed
	// on as 2, one of 5 as 0.
	ForEachPredictable([&](C_BaseEntity* entity) { entity->PreEntityPacketReceived(acknowledged); });
}

void CPrediction::PostEntityPacketReceived()
{
	QV_PROFILE_BUDGET("CPrediction::PostEntityPacketReceived", QV_BUDGET_OTHER);
	if (!cl_predict.GetInt() || !C_BasePlayer::GetLocalPlayer())
		return;
	ForEachPredictable([](C_BaseEntity* entity) { entity->PostEntityPacketReceived(); });
}

// Goes through the entity list rather than the predictables, since after prediction was off the
// entities wanted here are not among them. The highest index is included, and entities already
// predicting are left alone.
void CPrediction::ReinitPredictables()
{
	int highest = g_EntityList.GetHighestServerIndex();
	for (int i = 0; i <= highest; ++i)
	{
		C_BaseEntity* entity = g_EntityList.GetBaseEntity(i);
		if (entity && !entity->GetPredictable())
			entity->UpdatePredictionState("ReinitPredictables");
	}
	Msg("Reinitialized %i predictable entities\n", predictables()->CountPredictables());
}

// Compares the received state with the slot of the last acknowledged command, entity by entity,
// and leaves the verdict in m_bPreviousAckHadErrors. PerformPrediction reads it to decide whether
// later results can be kept, so this has to run before the Update that follows a packet.
void CPrediction::PostNetworkDataReceived(int commandsAcknowledged)
{
	QV_PROFILE_BUDGET("CPrediction::PostNetworkDataReceived", QV_BUDGET_OTHER);
	const bool errorCheck = commandsAcknowledged > 0;
	// Mended: only a count within what was predicted names this client's own slots.
	const int acknowledged =
		commandsAcknowledged > 0 && commandsAcknowledged <= m_nCommandsPredicted ? commandsAcknowledged : 0;
	// The raw count is kept, not the checked one; PerformPrediction tests it against
	// m_nCommandsPredicted itself before using it.
	m_nServerCommandsAcknowledged = commandsAcknowledged;
	// Cleared first, then set if even one entity differs: a single error makes the next run
	// repredict everything.
	m_bPreviousAckHadErrors = false;
	bool dumped = false;
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (player && cl_predict.GetInt())
	{
		PredictionFieldCopier::SetWatch(pwatchent.GetInt(), pwatchvar.GetString());
		PredictionFieldCopier::SetWatchTick(player->GetTickBase());
		const int listLevel = cl_predictionlist.GetInt();
		PredictionListLines list;
		// Null without an acknowledgement, which keeps the panel's contents unchanged while there
		// is nothing new to compare.
		CPDumpPanel* dump = errorCheck ? GetPDumpPanel() : nullptr;
		ForEachPredictable([&](C_BaseEntity* entity) {
			if (entity->PostNetworkDataReceived(acknowledged))
				m_bPreviousAckHadErrors = true;
			if (listLevel)
				list.Add(entity, listLevel >= 2);
			// The first entity that matches by index or by class name is dumped; later matches are
			// passed over. The class name comparison ignores case, and an empty "cl_pclass"
			// matches nothing.
			if (dump && !dumped &&
				(entity->entindex() == cl_pdump.GetInt() ||
				 (cl_pclass.GetString()[0] && !strcasecmp(entity->GetClassname(), cl_pclass.GetString()))))
			{
				dump->DumpEntity(entity, acknowledged);
				dumped = true;
			}
		});
		if (listLevel)
			list.Finish(listLevel >= 2);
		if (errorCheck)
			CheckError(acknowledged);
	}
	CPDumpPanel* dump = GetPDumpPanel();
	// Covers an entity chosen by index that the walk above did not dump, such as one that isn't
	// predicted. This also works with prediction off or without a local player.
	if (dump && !dumped && cl_pdump.GetInt() >= 0)
		if (C_BaseEntity* entity = g_EntityList.GetBaseEntity(cl_pdump.GetInt()))
		{
			dump->DumpEntity(entity, acknowledged);
			dumped = true;
		}
	// A switch of "cl_predict" in either direction discards the counts, so slots from before the
	// switch are not reused. Switching on also has to bring entities back into prediction, which
	// PreEntityPacketReceived ended while it was off.
	const bool predict = cl_predict.GetInt() != 0;
	if (predict != m_bOldCLPredictValue)
	{
		if (!m_bOldCLPredictValue)
			ReinitPredictables();
		m_nCommandsPredicted = 0;
		m_nServerCommandsAcknowledged = 0;
		m_nPreviousStartFrame = -1;
	}
	m_bOldCLPredictValue = predict;
	if (player)
		m_vecLastOrigin = player->GetNetworkOrigin();
	// An acknowledgement that found nothing to dump empties the panel, so it doesn't keep showing
	// an entity no longer chosen.
	if (dump && errorCheck && !dumped)
		dump->Clear();
}

// Measures how far the player's predicted origin was from the received one and hands errors in the
// reportable range to the player. It must run while the networked origin still holds the server's
// value, before commands are predicted on top of it.
void CPrediction::CheckError(int commandsAcknowledged)
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (!player || !cl_predict.GetInt() || !player->HasPredictionStorage() || !engine ||
		!engine->GetLevelName()[0] || commandsAcknowledged <= 0)
		return;
	// Slots count from 0, so after 3 acknowledged commands slot 2 holds the prediction to compare
	// with the server's state.
	const auto* slot = static_cast<const uint8_t*>(player->GetPredictionSlot(commandsAcknowledged - 1));
	int offset = PredictedOriginOffset(player);
	if (!slot || offset < 0)
		return;
	Vector predicted;
	// The slot is raw bytes, and copying them out avoids reading a Vector through a pointer that
	// may not be aligned for it.
	memcpy(&predicted, slot + offset, sizeof(predicted));
	// From the received origin back to the predicted one: the view starts where it was and eases over.
	Vector delta = predicted - player->GetNetworkOrigin();
	float length = delta.Length();
	// Teleports count as checks too, but stay out of the largest error, which does include
	// differences too small to report.
	++m_nErrorChecks;
	if (length > kMaxErrorReported) // a teleport
		return;
	m_flLargestCheckedError = std::max(m_flLargestCheckedError, length);
	if (length <= kMinErrorReported)
		return;
	player->NotePredictionError(delta);
	++m_nErrorsReported;
	if (cl_showerror.GetInt() > 0)
	{
		static int errors = 0;
		con_nprint_t line = NotifyLine(20 + (errors++ % 20), 1.0f, 0.95f, 0.7f);
		engine->Con_NXPrintf(&line, "pred error %6.3f units (%6.3f %6.3f %6.3f)", length, delta.x, delta.y, delta.z);
	}
}

// Releases client-created entities that have served their purpose: either the server's own copy
// has arrived, or the command that created them was acknowledged without one. The walk goes from
// the end because releasing may shorten the list.
void CPrediction::RemoveStalePredictedEntities(int lastAcknowledgedCommand)
{
	QV_PROFILE_BUDGET("CPrediction::RemoveStalePredictedEntities", QV_BUDGET_OTHER);
	for (int i = predictables()->CountPredictables() - 1; i >= 0; --i)
	{
		C_BaseEntity* entity = predictables()->GetPredictable(i);
		if (!entity || !entity->IsClientCreated() || entity->GetPredictable())
			continue;
		const C_BaseEntity::PredictionContext* context = entity->GetPredictionContext();
		if (!context)
			continue;
		PredictableId_t id;
		id.SetRaw(static_cast<uint32_t>(entity->m_PredictableID));
		if (id.GetAcknowledged())
		{
			// The server's copy came with the packet being received: the predicted one lasts
			// until the next.
			if (!entity->WentDormantAsPredictableBefore(m_nIncomingPacketNumber))
				continue;
			// The server's entity is told while the predicted one still exists; after Release the
			// pointer must not be used.
			if (C_BaseEntity* server = ClientEntityFromHandle(context->m_hServerEntity))
				server->OnPredictedEntityRemove(false, entity);
			entity->Release();
			continue;
		}
		// The server hasn't reached the creating command yet, so its copy may still come. An
		// entity made by command 105 stays while 103 is acknowledged and goes once 105 is, if its
		// id is still unacknowledged.
		if (context->m_nCreationCommandNumber > lastAcknowledgedCommand)
			continue;
		if (cl_showerror.GetInt() && !(entity->GetEFlags() & 0x1))
			Msg("Removing unack'ed predicted entity:  %s created %s(%i) id == %s : %p\n", entity->GetClassname(),
				context->m_pszCreationModule, context->m_nCreationLineNumber, id.Describe(),
				static_cast<void*>(entity));
		entity->Release();
	}
}

namespace
{
// Absolute transform, velocity and angular velocity out of date, down the move hierarchy: the next
// reads recompute them from the local values.
void MarkAbsoluteStateDirty(C_BaseEntity* entity)
{
	constexpr int kDirtyAbsoluteState = 0x800 | 0x1000 | 0x2000;
	entity->AddEFlags(kDirtyAbsoluteState);
	for (C_BaseEntity* child = entity->FirstMoveChild(); child; child = child->NextMovePeer())
		MarkAbsoluteStateDirty(child);
}
} // namespace

// Saves each predictable's state after a command. The slot is one less than the command's distance
// from the acknowledged one, which is how CheckError and the restores in PerformPrediction find it
// again.
void CPrediction::StorePredictionResults(int slot)
{
	QV_PROFILE_BUDGET("CPrediction::StorePredictionResults", QV_BUDGET_OTHER);
	ForEachPredictable([slot](C_BaseEntity* entity) {
		MarkAbsoluteStateDirty(entity);
		entity->SaveData("StorePredictionResults", slot, PC_EVERYTHING);
	});
}

void CPrediction::Update(int startFrame, bool validFrame, int incomingAcknowledged, int outgoingCommand)
{
	QV_PROFILE_BUDGET("CPrediction::Update", "Prediction");
	// False only when the start frame is unchanged and both settings are on. With
	// "cl_pred_optimize" at 0, each call restores the received state and predicts all outstanding
	// commands again.
	bool newWorldUpdate = !(startFrame == m_nPreviousStartFrame && cl_pred_optimize.GetInt() && cl_predict.GetInt());
	m_nPreviousStartFrame = startFrame;
	// Running commands moves the clock to their ticks. Only the current time and the frame time
	// are put back afterwards, so the rest of the frame sees its own time.
	const ClientGlobals saved = *g_engineGlobals;
	_Update(newWorldUpdate, validFrame, incomingAcknowledged, outgoingCommand);
	g_engineGlobals->curtime = saved.curtime;
	g_engineGlobals->frametime = saved.frametime;
}

void CPrediction::_Update(bool newWorldUpdate, bool validFrame, int incomingAcknowledged, int outgoingCommand)
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (!player)
		return;
	QAngle viewAngles;
	if (engine)
		engine->GetViewAngles(viewAngles);
	player->SetLocalAngles(viewAngles);
	if (!validFrame)
		return;
	// Without prediction no command will set the eye angles, so the view takes the engine's angles
	// directly.
	if (!cl_predict.GetInt())
	{
		player->SetEyeAngles(viewAngles);
		return;
	}
	// The commands move models: bones set up before them are stale, and setting them up is allowed meanwhile.
	InvalidateAllBoneCaches();
	AllowBoneAccess(true, true);
	// Done before any restore or command, so no state is restored to, or simulated for, an entity
	// about to be released.
	RemoveStalePredictedEntities(incomingAcknowledged);
	// Slot -1 is the state last received from the server, the base for everything predicted after
	// a new update.
	if (newWorldUpdate)
		ForEachPredictable([](C_BaseEntity* entity) { entity->RestoreData("RestoreOriginalEntityState", -1, PC_EVERYTHING); });
	const bool completed = PerformPrediction(newWorldUpdate, player, incomingAcknowledged, outgoingCommand);
	AllowBoneAccess(false, false);
	if (completed)
	{
		// The commands leave the player with angles of their own, so the current view angles are
		// set again before the ground ahead is sampled along them.
		player->SetLocalAngles(viewAngles);
		CalcIdealPitch(player, player->GetLocalOrigin(), player->GetLocalAngles(), player->GetViewOffset());
	}
}

float CPrediction::FinalPredictedTime() const
{
	// The tick recorded after the newest command, in seconds: tick 200 at 0.015 per tick gives
	// 3.0.
	return g_engineGlobals ? static_cast<float>(m_nFinalPredictedTick) * g_engineGlobals->interval_per_tick : 0.0f;
}

// Works out how many earlier results can be kept, brings the entities to the state after the last
// kept one, then runs the remaining commands up to the outgoing one. It expects _Update to have
// restored the received state already when the world update is new.
bool CPrediction::PerformPrediction(bool newWorldUpdate, C_BasePlayer* player, int acknowledged, int outgoing)
{
	QV_PROFILE_BUDGET("CPrediction::PerformPrediction", QV_BUDGET_OTHER);
	// Commands whose predicted results still hold.
	int kept = 0;
	if (newWorldUpdate)
	{
		const int ackedNow = m_nServerCommandsAcknowledged;
		// Reuse needs level 2, a comparison without errors and an acknowledgement within the
		// predicted range. With 5 predicted and 2 acknowledged, slot 4 is restored, the slots move
		// down by 2, 3 results are kept and the loop starts at the fourth command.
		if (cl_pred_optimize.GetInt() >= 2 && !m_bPreviousAckHadErrors && ackedNow > 0 &&
			ackedNow <= m_nCommandsPredicted)
		{
			ForEachPredictable([&](C_BaseEntity* entity) {
				// The restore must come before the rotation, because rotating renumbers the slots
				// and the last result would no longer be at this index.
				entity->RestoreData("RestoreEntityToPredictedFrame", m_nCommandsPredicted - 1, PC_EVERYTHING);
				entity->RotatePredictionSlots(ackedNow, m_nCommandsPredicted);
			});
			kept = m_nCommandsPredicted - ackedNow;
		}
		else
		{
			// The reset histories start a tick before the player's next command.
			const float savedTime = g_engineGlobals->curtime;
			g_engineGlobals->curtime = player->GetTickBaseTime() - g_engineGlobals->interval_per_tick;
			ForEachPredictable([](C_BaseEntity* entity) { entity->ResetLatched(); });
			g_engineGlobals->curtime = savedTime;
		}
	}
	else
	{
		// Keeps all but the newest command at most. With 5 predicted from command 100, outgoing
		// 106 keeps 5 and runs only 106, while outgoing 105 keeps 4 and runs 105 again.
		kept = std::min(m_nCommandsPredicted, outgoing > acknowledged ? outgoing - acknowledged - 1 : 0);
		if (kept < m_nCommandsPredicted)
			ForEachPredictable([&](C_BaseEntity* entity) {
				// When nothing is kept the slot becomes -1, so the entities go back to the
				// received state.
				entity->RestoreData("RestoreEntityToPredictedFrame", kept - 1, PC_EVERYTHING);
			});
	}
	// The acknowledgement is used up here. Left in place, it could make a later run rotate the
	// slots a second time for the same packet.
	m_nCommandsPredicted = 0;
	m_nServerCommandsAcknowledged = 0;
	m_bPreviousAckHadErrors = false;

	m_bInPrediction = true;
	m_nLastCommandsRun = 0;
	m_nLastFirstCommandRun = 0;
	if (newWorldUpdate)
		m_nCommandsRunAtLastUpdate = 0;
	int i = kept + 1;
	for (; i < kMaxPredictedCommands; ++i)
	{
		// Commands are numbered onward from the acknowledged one: with 100 acknowledged and 3
		// kept, i starts at 4 and the first command run is 104.
		const int number = acknowledged + i;
		if (number > outgoing)
			break;
		CUserCmd* cmd = input ? input->GetUserCmd(number) : nullptr;
		if (!cmd)
			break;
		// Must be read before the command is marked below; a command run again then counts as not
		// first and its effects stay suppressed.
		m_bFirstTimePredicted = !cmd->hasBeenPredicted;
		if (!m_nLastCommandsRun)
			m_nLastFirstCommandRun = number;
		++m_nLastCommandsRun;
		// Taken before the run, since RunCommand ends by advancing the tick base; the touch checks
		// afterwards still need the time the command ran at.
		const float now = player->GetTickBaseTime();
		// The watched field's lines name the tick the command runs at.
		PredictionFieldCopier::SetWatchTick(player->GetTickBase());
		RunSimulation(number, now, cmd, player);
		if (newWorldUpdate)
			m_nCommandsRunAtLastUpdate = m_nLastCommandsRun;
		g_engineGlobals->curtime = now;
		g_engineGlobals->frametime = g_engineGlobals->interval_per_tick;
		// Touches this command did not renew end with it, as the server ends them after its run.
		ForEachPredictable([](C_BaseEntity* entity) {
			if (entity->NeedsUntouchCheck())
				entity->PhysicsCheckUntouch();
		});
		StorePredictionResults(i - 1);
		// Recorded only when the newest command was reached, so a run cut short by a missing
		// command leaves the earlier tick standing.
		if (number == outgoing)
			m_nFinalPredictedTick = player->GetTickBase();
		m_nCommandsPredicted = i;
		cmd->hasBeenPredicted = true;
	}
	m_bInPrediction = false;
	// A kept command still counts as predicted: the next frame would else run it again on top of
	// its own result.
	if (m_nCommandsPredicted < kept)
		m_nCommandsPredicted = kept;
	return i <= kMaxPredictedCommands;
}

// Simulates one command for the predictables. Events are suppressed for a repeated command and
// must be allowed again at the end, or effects raised outside prediction would be lost as well.
void CPrediction::RunSimulation(int currentCommand, float currentTime, CUserCmd* cmd, C_BasePlayer* player)
{
	QV_PROFILE_BUDGET("CPrediction::RunSimulation", QV_BUDGET_OTHER);
	m_nCurrentCommandNumber = currentCommand;
	player->SetPendingCommand(*cmd, currentCommand);
	// A command run again has shown its effects already.
	IPredictionSystem::ForEachSystem(
		[this](IPredictionSystem& system) { system.SetSuppressEvent(!m_bFirstTimePredicted); });
	ForEachPredictable([](C_BaseEntity* entity) { entity->m_nSimulationTick = -1; });
	// Entities made while simulating join the list: the count is read again every round.
	for (int i = 0; i < predictables()->CountPredictables(); ++i)
	{
		C_BaseEntity* entity = predictables()->GetPredictable(i);
		// Entities simulated by a player are left out of this loop; the local player itself is
		// exempt from that test and is run here.
		if (!entity || (entity->GetFlags() & kFlagStaticProp) || (entity != player && entity->m_bIsPlayerSimulated))
			continue;
		// Set anew for each entity, because simulating the one before may have changed the clock,
		// as RunCommand does.
		g_engineGlobals->curtime = currentTime;
		g_engineGlobals->frametime = g_engineGlobals->interval_per_tick;
		// Queued before simulating, so OnPreDataChanged still sees the state from before the
		// command.
		if (QueueDataChangedEvent(entity, UPDATE_KIND_CHANGED, &entity->m_nDataChangeEventIndex))
			entity->OnPreDataChanged(UPDATE_KIND_CHANGED);
		// What the client made itself runs only on a command's first prediction.
		if (entity->IsClientCreated() && !m_bFirstTimePredicted)
			continue;
		entity->PhysicsSimulate();
		// The view draws the predicted results: they enter the interpolation history.
		entity->LatchInterpolatedValues(LATCH_SIMULATION_VAR | LATCH_ANIMATION_VAR);
	}
	IPredictionSystem::ForEachSystem([](IPredictionSystem& system) { system.SetSuppressEvent(false); });
	m_nCurrentCommandNumber = 0;
}

// Runs the player's thinks, movement and post-think for one command at a single tick. The current
// command, random seed and prediction player are set for that span and cleared after it, and the
// tick base moves on last so that all the steps share the same time.
void CPrediction::RunCommand(C_BasePlayer* player, CUserCmd* cmd, IMoveHelper* moveHelper)
{
	QV_PROFILE_BUDGET("CPrediction::RunCommand", QV_BUDGET_OTHER);
	player->SetCurrentCommand(cmd);
	C_BaseEntity::SetPredictionRandomSeed(cmd->randomSeed);
	m_pPredictionPlayer = player;
	// Entities this command creates number their instances from 0, as the server's do.
	ResetPredictableIdCounters();
	g_engineGlobals->curtime = player->GetTickBaseTime();
	g_engineGlobals->frametime = g_engineGlobals->interval_per_tick;
	if (cmd->weaponSelect)
	{
		// An index that names no entity, or one that isn't a weapon, gives null here and the
		// selection is ignored.
		auto* weapon = dynamic_cast<C_BaseCombatWeapon*>(ClientEntityList().GetBaseEntity(cmd->weaponSelect));
		if (weapon)
			player->SelectItem(weapon->GetWeaponClassName(), cmd->weaponSubtype);
	}
	player->UpdateButtonState(cmd->buttons);
	player->SetEyeAngles(cmd->viewAngles);
	// The main think runs by the tick base below.
	if (player->PhysicsRunThinks(2))
		player->PreThink();
	if (player->m_nNextThinkTick > 0 && player->m_nNextThinkTick <= player->GetTickBase())
	{
		// Cleared before Think runs, so that a next tick set inside Think isn't overwritten.
		player->m_nNextThinkTick = -1;
		player->Think();
	}

	PlayerMoveData move;
	SetupMove(player, cmd, moveHelper, &move);
	// A seated player moves as the vehicle says, as on the server.
	if (IClientVehicle* vehicle = player->GetVehicle())
		vehicle->ProcessMovement(player, &move);
	else if (GameMovement())
		GameMovement()->ProcessMovement(player, &move);
	// Vehicle or not, the movement works only on the record; its results reach the player here,
	// before PostThink runs.
	FinishMove(player, cmd, &move);
	// The next command's previous angles are those the movement left in the record.
	m_PrevMoveAngles = move.m_angView;

	player->PostThink();
	player->SetCurrentCommand(nullptr);
	C_BaseEntity::SetPredictionRandomSeed(-1);
	m_pPredictionPlayer = nullptr;
	player->IncrementTickBase();
}

// Gathers the player's state and the command into the record the movement works on. A vehicle may
// adjust it after the basic fields are filled, but the constraint and sprint fields are written
// after that and replace what it put there.
void CPrediction::SetupMove(C_BasePlayer* player, CUserCmd* cmd, IMoveHelper* moveHelper, PlayerMoveData* move)
{
	move->m_bFirstRun = m_bFirstTimePredicted;
	move->m_hPlayer = player->GetRefEHandle();
	move->m_vecVelocity = player->GetAbsVelocity();
	move->m_vecAbsOrigin = player->GetNetworkOrigin();
	move->m_angOldView = m_PrevMoveAngles;
	move->m_nOldButtons = player->m_Local.m_nOldButtons;
	move->m_flClientMaxSpeed = player->m_flMaxspeed;
	move->m_angCmdView = cmd->viewAngles;
	move->m_angView = cmd->viewAngles;
	move->m_nCmdImpulse = cmd->impulse;
	move->m_nButtons = cmd->buttons;
	// Serves as the absolute view when the player has no move parent; otherwise the parent's
	// transform is applied to it below.
	move->m_angAbsCmdView = cmd->viewAngles;
	// Riding something, the view turns with it.
	if (C_BaseEntity* parent = player->GetMoveParent())
	{
		Matrix3x4 view, absolute;
		AnglesToMatrix(cmd->viewAngles, view);
		ConcatTransforms(parent->EntityToWorldTransform(), view, absolute);
		MatrixToAngles(absolute, move->m_angAbsCmdView);
	}
	// At the controls the three move amounts are zeroed, while buttons, impulse and view angles
	// still pass through.
	const bool atControls = (player->GetFlags() & kFlagAtControls) != 0;
	move->m_flForwardMove = atControls ? 0.0f : cmd->forwardMove;
	move->m_flSideMove = atControls ? 0.0f : cmd->sideMove;
	move->m_flUpMove = atControls ? 0.0f : cmd->upMove;
	if (IClientVehicle* vehicle = player->GetVehicle())
		vehicle->SetupMove(player, cmd, moveHelper, move);
	C_BaseEntity* constraint = ClientEntityFromHandle(player->m_hConstraintEntity);
	// A live constraint entity supplies its present position, so the center follows it; otherwise
	// the player's stored center is used.
	move->m_vecConstraintCenter = constraint ? constraint->GetAbsOrigin() : player->m_vecConstraintCenter;
	move->m_flConstraintRadius = player->m_flConstraintRadius;
	move->m_flConstraintWidth = player->m_flConstraintWidth;
	move->m_flConstraintSpeedFactor = player->m_flConstraintSpeedFactor;
	move->m_bIsSprinting = (player->ActiveSuitDevices() & kSuitDeviceSprint) != 0;
}

// Copies the movement's results back to the player. The networked and the local origin get the
// same value: the next SetupMove and CheckError read the networked one.
void CPrediction::FinishMove(C_BasePlayer* player, CUserCmd* cmd, PlayerMoveData* move)
{
	player->SetAbsVelocity(move->m_vecVelocity);
	player->m_vecNetworkOrigin = move->m_vecAbsOrigin;
	// Taken from the command rather than the record; the next SetupMove hands these over as the
	// old buttons.
	player->m_Local.m_nOldButtons = cmd->buttons;
	player->m_flMaxspeed = move->m_flClientMaxSpeed;
	m_hLastGround = player->m_hGroundEntity;
	player->SetLocalOrigin(move->m_vecAbsOrigin);
	if (IClientVehicle* vehicle = player->GetVehicle())
		vehicle->FinishMove(player, cmd, move);
}

// Returns a pitch only for level ground or an even slope. Heights 0, 8, 16, 24, 32, 40 at scale
// 0.8 give -6.4; level ground gives 0; a change such as 8 up and then 8 down, or a single step
// alone, gives NaN.
float IdealPitchFromHeights(const float* heights, int count, float scale)
{
	int steps = 0;
	int direction = 0;
	for (int j = 1; j < count; ++j)
	{
		// The cast drops the fraction, so a difference of 0.9 counts as level and 8.2 followed by
		// 8.7 as the same step.
		const int step = static_cast<int>(heights[j] - heights[j - 1]);
		// Level stretches are skipped without breaking the slope: 0, 8, 8, 16 still counts as two
		// equal steps.
		if (step > -0.1f && step < 0.1f)
			continue;
		if (direction && (step - direction > 0.1f || step - direction < -0.1f))
			return NAN;
		++steps;
		direction = step;
	}
	if (!direction)
		return 0.0f;
	if (steps < 2)
		return NAN;
	return -direction * scale;
}

void CPrediction::CalcIdealPitch(C_BasePlayer* player, const Vector& origin, const QAngle& angles,
								 const Vector& viewOffset)
{
	// In the air the last ideal pitch stays as it is.
	if (!(player->GetFlags() & kFlagOnGround))
		return;
	Vector forward;
	AnglesToVectors(angles, &forward, nullptr, nullptr);
	// Flattened but not normalized again, so the samples move closer as the view tilts: at 60
	// degrees down the first lies about 18 units ahead instead of 36.
	forward.z = 0.0f;
	constexpr int kSamples = 6;
	float heights[kSamples];
	for (int i = 0; i < kSamples; ++i)
	{
		// Samples lie at 36, 48, 60, 72, 84 and 96 times the flattened direction. Each trace
		// starts at view height and drops 160 units.
		Vector top = origin + forward * (36.0f + 12.0f * i);
		top.z += viewOffset.z;
		Vector bottom = top;
		bottom.z -= 160.0f;
		TraceResult trace;
		UTIL_TraceHull(top, bottom, Vector(), Vector(), 0x200400B, player, 8, &trace);
		// One sample inside something solid, or with no ground within reach, abandons the whole
		// estimate and leaves the previous pitch.
		if (trace.startsolid || trace.fraction == 1.0f)
			return;
		heights[i] = trace.endpos.z;
	}
	float pitch = IdealPitchFromHeights(heights, kSamples, cl_idealpitchscale.GetFloat());
	if (!std::isnan(pitch))
		m_flIdealPitch = pitch;
}

// Entity messages as the client receives them: the tesla's burst of arcs, read
// field by field from whatever bytes arrive. A message cut short, or with a size
// or time that is not a number, is dropped whole; any other is drawn at the
// entity's next think, whatever its numbers.
// The same bytes reach the strider's and the gunship's cannons, whose clocks
// stay finite and within their limits.
#include <cmath>
#include <cstdint>
#include <vector>

#include "brodel1/bitbuf/bitbuf.h"
#include "brodel1/interface/interface.h"
#include "client/effects/c_tesla.h"
#include "client/gameplay/c_combinegunship.h"
#include "client/gameplay/c_strider.h"
#include "fuzz/fuzz_support.h"
#include "platform/engine/engine_client.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	static bool started = [] { return CreateInterface(QV_VERSION_CLIENT_GAME, nullptr) != nullptr; }();
	(void)started;
	static C_Tesla* tesla = new C_Tesla;
	std::vector<uint8_t> bytes(data, data + size);
	// The first byte splits the input into two messages of one update.
	const size_t split = size ? std::min<size_t>(data[0], size) : 0;
	CBitBufferReader first("tesla", bytes.data(), static_cast<int32_t>(split));
	tesla->ReceiveMessage(0, first);
	CBitBufferReader second("tesla", bytes.data() + split, static_cast<int32_t>(size - split));
	tesla->ReceiveMessage(0, second);
	QV_FUZZ_CHECK(tesla->PendingArcs().size() <= 2);
	for (const TeslaInfo& info : tesla->PendingArcs())
		QV_FUZZ_CHECK(info.m_nBeams >= 0 && info.m_nBeams <= 255);
	tesla->ClientThink();
	QV_FUZZ_CHECK(tesla->PendingArcs().empty());

	static C_Strider* strider = new C_Strider;
	static C_CombineGunship* gunship = new C_CombineGunship;
	for (size_t start : {size_t(0), split})
	{
		CBitBufferReader toStrider("strider", bytes.data() + start, static_cast<int32_t>(size - start));
		strider->ReceiveMessage(strider->GetClientClass()->m_ClassID, toStrider);
		CBitBufferReader toGunship("gunship", bytes.data() + start, static_cast<int32_t>(size - start));
		gunship->ReceiveMessage(gunship->GetClientClass()->m_ClassID, toGunship);
	}
	for (const C_EnvelopeFX* fx : {static_cast<C_EnvelopeFX*>(&strider->m_cannonFX),
								   static_cast<C_EnvelopeFX*>(&gunship->m_cannonFX)})
	{
		QV_FUZZ_CHECK(std::isfinite(fx->m_vecRenderOrigin.x) && std::isfinite(fx->m_flTime));
		QV_FUZZ_CHECK(fx->m_flTimeLimit == 0.0f || fx->m_flTimeLimit == 1.25f || fx->m_flTimeLimit == 3.0f ||
					  fx->m_flTimeLimit == 4.0f);
	}
	return 0;
}

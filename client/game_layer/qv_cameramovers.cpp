// The two camera movers: the transition between cameras and the rail camera's spring.
#include <cmath>

#include "client/game_layer/qv_camerainfo.h"
#include "platform/brodel0/dbg.h"

// Plans the move with speed growing as accel times time squared. A ramp therefore lasts
// sqrt(cruise / rate) and covers rate times time cubed over 3: at 600 and a cruise speed of 800,
// about 1.15 s and 308 units.
void CamVeloc::Start(const Vector& from, const Vector& to, float accel, float decel, float cruiseSpeed)
{
	m_start = from;
	m_end = to;
	m_position = from;
	m_elapsed = 0.0f;
	m_speed = 0.0f;
	m_accel = accel;
	m_decel = decel;
	m_cruise = cruiseSpeed;
	Vector d = to - from;
	m_length = d.Length();
	// Each test is written as a negated comparison so that NaN also finishes the move. Past this
	// point the length and rates are above 0 and can be divided by.
	m_bFinished = !(m_length > 0.0f) || !std::isfinite(m_length) || !(accel > 0.0f) || !(decel > 0.0f) ||
				  !(cruiseSpeed > 0.0f);
	if (m_bFinished)
	{
		m_position = std::isfinite(m_length) ? to : from;
		m_total = 0.0f;
		return;
	}
	m_dir = d / m_length;
	float cruiseDist = 0.0f;
	// Ends: a finite length above 0 outlasts the ramps of a speed halved towards 0.
	for (;;)
	{
		m_accelTime = std::sqrt(m_cruise / m_accel);
		m_accelDist = m_accel * m_accelTime * m_accelTime * m_accelTime / 3.0f;
		float decelTime = std::sqrt(m_cruise / m_decel);
		float decelDist = m_decel * decelTime * decelTime * decelTime / 3.0f;
		// What the ramps leave over is cruised. A negative rest means they do not fit, and halving
		// the speed shortens them by a factor of about 2.8.
		cruiseDist = m_length - m_accelDist - decelDist;
		m_cruiseTime = cruiseDist / m_cruise;
		m_total = m_accelTime + m_cruiseTime + decelTime;
		if (cruiseDist >= 0.0f || !(m_cruise > 0.0f))
			break;
		m_cruise *= 0.5f;
	}
	if (cruiseDist < 0.0f)
	{
		m_cruiseTime = 0.0f;
		m_total = m_accelTime + std::sqrt(m_cruise / m_decel);
	}
}

// Works out the position from the total elapsed time and not from the last position, so uneven
// frames add no drift.
void CamVeloc::Advance(float dt)
{
	if (m_bFinished)
		return;
	m_elapsed += dt;
	float covered;
	if (m_elapsed < m_accelTime)
	{
		m_speed = m_accel * m_elapsed * m_elapsed;
		covered = m_accel * m_elapsed * m_elapsed * m_elapsed / 3.0f;
	}
	else if (m_elapsed < m_accelTime + m_cruiseTime)
	{
		m_speed = m_cruise;
		covered = m_accelDist + m_cruise * (m_elapsed - m_accelTime);
	}
	else if (m_elapsed <= m_total)
	{
		// The slowing ramp is measured back from the end, so speed and missing distance reach zero
		// together.
		float remaining = m_total - m_elapsed;
		m_speed = m_decel * remaining * remaining;
		covered = m_length - m_decel * remaining * remaining * remaining / 3.0f;
	}
	else
	{
		m_speed = 0.0f;
		m_position = m_end;
		m_bFinished = true;
		return;
	}
	m_position = m_start + m_dir * covered;
}

// Measures time and not distance, so it grows evenly even while the ramps change the speed.
float CamVeloc::Fraction() const
{
	if (m_bFinished || !(m_total > 0.0f))
		return 1.0f;
	float fraction = m_elapsed / m_total;
	return fraction > 1.0f ? 1.0f : fraction;
}

void CamVeloc2::Start(const std::vector<QVCameraPoint>& rail, const Vector& position, float lead, float movingDrag,
					  float stillDrag)
{
	m_rail = rail;
	m_position = position;
	m_velocity = Vector();
	m_lead = lead;
	m_maxLead = lead;
	// Stored negative so that makeMove can add drag like any other force.
	m_movingDamping = -movingDrag;
	m_standingDamping = -stillDrag;
	m_spring = 5.0f;
	m_gate = 1.0f;
	m_stopThreshold = 2000.0f;
}

void CamVeloc2::makeMove(float dt, float trackParam, bool moving)
{
	if (trackParam > m_lastParam && m_lead < m_maxLead)
		m_lead += m_maxLead * dt * 2.0f;
	else if (trackParam < m_lastParam && m_lead > -m_maxLead)
		m_lead -= m_maxLead * dt * 2.0f;
	m_lastParam = trackParam;

	if (m_rail.empty())
	{
		Warning("CAMVELOC2:  Vector index out of bounds in makeMove\n");
		return;
	}
	// A rail of one point has nowhere to go.
	if (m_rail.size() < 2)
		return;

	if (moving)
	{
		// The gate is always open: the goal is pursued whenever the player moves.
		size_t last = m_rail.size() - 2;
		size_t segment = last;
		float ahead = trackParam + m_lead;
		if (ahead >= 1.0f)
			m_lead = 2.0f * (1.0f - trackParam);
		else if (trackParam <= 0.0f)
		{
			m_lead = 0.0f;
			segment = 0;
		}
		else
		{
			// Takes the first segment ending at or beyond the goal. With points at 0, 0.25 and 1,
			// a goal of 0.3 picks segment 1 and lies 0.05 / 0.75, about 0.067, along it.
			for (size_t j = 0; j <= last; ++j)
				if (ahead <= m_rail[j + 1].t)
				{
					segment = j;
					break;
				}
		}
		const QVCameraPoint& a = m_rail[segment];
		const QVCameraPoint& b = m_rail[segment + 1];
		float span = b.t - a.t;
		// Equal parameters stay at the segment's start.
		float w = span != 0.0f ? (trackParam + m_lead - a.t) / span : 0.0f;
		Vector goal = a.pos + (b.pos - a.pos) * w;
		Vector force = (goal - m_position) * m_spring;
		m_velocity += (force + m_velocity * m_movingDamping) * dt;
	}
	else if (m_velocity.LengthSqr() <= m_stopThreshold)
	{
		m_velocity = Vector();
		m_lead = m_maxLead;
	}
	else
	{
		// Scales the speed by 1 - drag * dt: a drag of 10 over 0.02 s keeps 0.8 of it.
		m_velocity += m_velocity * (m_standingDamping * dt);
	}
	m_lead = m_maxLead;
	// Uses the velocity just updated, so a stop takes effect in the same frame.
	m_position += m_velocity * dt;
}

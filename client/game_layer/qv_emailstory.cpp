/*
 * Keeps the mails and the progress of the story without touching any panel. Mails are stored by
 * number, while m_Rows lists the numbers now visible, so a row must go through MailAtRow before it
 * names a mail. Methods that return bool report whether they changed anything, which tells the
 * caller whether to redraw or send an event.
 */
#include "client/game_layer/qv_emailstory.h"

namespace
{
// The order of entries is the mail number.
const struct
{
	const char* line;
	const char* body;
} kStoryMails[QVEmailStory::kMailCount] = {
	{"Vusk              Hows it going?", "Hey Pelko, i havn't heard from you in a while.  You should come play "
											  "trashball later.  Its better than doing work..."},
	{"Orvo               Make Money Fast!", "Act NOW!  Email back with your credit card and drivers license "
											"numbers for information on how to earn money fast!"},
	{"Admin           Regarding Downstairs!",
	 "ENCRYPTED: Q7#XK2!ZP9$WM4-RT8*VB3@LN6/HC1^JD5(FG0)YS7+EU2=OA9<IQ4>KW8?MZ3[TX6]PB1{NR5}VC0|LD7~HG2:JS9;FE4"},
	{"Pemb              Decrypt Program", "Hey Pelko, here is the decrypt program you requested.  If you are "
										  "reading this email, then you are running my program!"},
};

const char* const kDecryptedBody = "ENCRYPTED: I received your file about the downstairs office.  I agree we should "
								   "move ahead as scheduled.  They will never see it coming!";

bool InStory(int mail) { return mail >= 0 && mail < QVEmailStory::kMailCount; }
} // namespace

const char* QVEmailStory::StoryLine(int mail) { return InStory(mail) ? kStoryMails[mail].line : ""; }
const char* QVEmailStory::StoryBody(int mail) { return InStory(mail) ? kStoryMails[mail].body : ""; }

void QVEmailStory::Reset()
{
	m_Mails.clear();
	m_flDecryptStart = 0.0f;
	m_bCheckReported = m_bDecrypted = m_bDecrypting = m_bEncryptedShown = m_bProgramShown = false;
	RefreshRows();
}

void QVEmailStory::AddEmail(const char* line, const char* body)
{
	// Null becomes an empty string, since a std::string can't be built from a null pointer.
	m_Mails.push_back(Mail{line ? line : "", body ? body : "", false});
	RefreshRows();
}

void QVEmailStory::RefreshRows()
{
	m_Rows.clear();
	for (int i = 0; i < MailCount(); ++i)
	{
		// Hidden mails leave no gap. If kEncryptedMail is 2 and kProgramMail is 3, four mails with
		// both hidden give rows {0, 1}; revealing just the program gives {0, 1, 3}, so row 2 is
		// then mail 3.
		if ((i == kEncryptedMail && !m_bEncryptedShown) || (i == kProgramMail && !m_bProgramShown))
			continue;
		m_Rows.push_back(i);
	}
}

bool QVEmailStory::RevealEncryptedEmail()
{
	if (m_bEncryptedShown)
		return false;
	m_bEncryptedShown = true;
	RefreshRows();
	return true;
}

bool QVEmailStory::RevealDecryptProgram()
{
	if (m_bProgramShown)
		return false;
	m_bProgramShown = true;
	RefreshRows();
	return true;
}

int QVEmailStory::MailAtRow(int row) const
{
	return row >= 0 && row < static_cast<int>(m_Rows.size()) ? m_Rows[static_cast<size_t>(row)] : -1;
}

std::string QVEmailStory::RowText(int row) const
{
	const int mail = MailAtRow(row);
	if (mail < 0)
		return "";
	// The line is wrapped in marks: an unread "Hi" becomes "%rHi%0", a read one "%wHi%0".
	return (IsRead(mail) ? "%w" : "%r") + ListLine(mail) + "%0";
}

bool QVEmailStory::MarkRead(int mail)
{
	if (mail < 0 || mail >= MailCount() || IsRead(mail))
		return false;
	m_Mails[static_cast<size_t>(mail)].read = true;
	return true;
}

bool QVEmailStory::TakeCheckReport()
{
	// True once, then false until Reset.
	if (m_bCheckReported)
		return false;
	m_bCheckReported = true;
	return true;
}

void QVEmailStory::StartDecrypting(float now)
{
	m_flDecryptStart = now;
	m_bDecrypting = true;
}

void QVEmailStory::Decrypt()
{
	m_bDecrypting = false;
	// The mail may not have been added yet; m_bDecrypted is set either way, so the window won't
	// start the decryption again.
	if (kEncryptedMail < MailCount())
	{
		m_Mails[kEncryptedMail].body = kDecryptedBody;
		m_Mails[kEncryptedMail].read = false;
	}
	m_bDecrypted = true;
}

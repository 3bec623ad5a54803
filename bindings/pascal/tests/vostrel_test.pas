{ The Pascal unit against the library, natively and against the DLLs under Wine: known answers
  (alice/secret, computed by an MD5 outside this code), the wrapper's copies and refusals, a
  result cleared before it is freed, the
  raw exports' in-place upper-casing, the time records and the swaps. Compiled in Free Pascal's
  objfpc mode and in Delphi mode. }
program vostrel_test;

{$IFDEF FPC}{$IFNDEF FPC_DELPHI}{$MODE OBJFPC}{$ENDIF}{$H+}{$ENDIF}
{$APPTYPE CONSOLE}

uses SysUtils, VostrelLib;

var
  Failures: Integer = 0;

procedure Check(const What, Expected, Actual: AnsiString);
begin
  if Expected = Actual then
    WriteLn('ok   ', What)
  else
  begin
    Inc(Failures);
    WriteLn('FAIL ', What, ': expected ', Expected, ', got ', Actual);
  end;
end;

{ The call must raise EVostrelError with no secret in its message. }
procedure Refused(const What: AnsiString; Name, Password, KeyText: AnsiString);
begin
  try
    VostrelChangeString(Name, Password, KeyText);
    Check(What, 'EVostrelError', 'no exception');
  except
    on E: EVostrelError do
      if Pos('secret', E.Message) = 0 then Check(What + ' (' + E.Message + ')', 'ok', 'ok')
      else Check(What, 'a message without the password', E.Message);
  end;
end;

{ 'cleared' when no eight consecutive characters of Text stand at their place in the freed
  result Freed (OLE Automation keeps freed strings in a cache, where they stay readable). }
function LeftIn(Freed: Pointer; const Text: AnsiString): AnsiString;
var
  K: Integer;
begin
  LeftIn := 'cleared';
  for K := 0 to 24 do
    if CompareMem(PAnsiChar(Freed) + K, PAnsiChar(Text) + K, 8) then
      LeftIn := 'characters ' + IntToStr(K + 1) + ' to ' + IntToStr(K + 8) + ' left';
end;

var
  Name, Password: array[0..15] of AnsiChar;
  Raw: Pointer;
  Taken: AnsiString;
  Tm, Back: TVostrelTm;
  U, FromBig: TVostrelTimeU;
  Info: LongWord;
  Seconds: LongInt;
  Mine: AnsiString;
begin
  Check('login answer', '6c4484351fe04fb914ba86170581bedb',
        VostrelLoginAnswer('alice', 'secret', $1234ABCD));
  Check('keyed login answer', '37c317636745000a26cc7390ec6ebffd',
        VostrelLoginAnswer('alice', 'secret', $1234ABCD, '0123456789AB'));
  Check('change string', 'd5d5b69c98e0af7058863bf1916af44e',
        VostrelChangeString('alice', 'secret'));
  Check('password form', '5ebe2294ecd0e0f08eab7690d2a6ee69',
        VostrelChangeString('', 'secret', '', VostrelJoinedFormAbove));
  Mine := 'alice';
  VostrelChangeString(Mine, 'secret');
  Check('the caller''s string is not upper-cased', 'alice', Mine);
  Refused('a zero byte in the password', 'alice', 'sec'#0'ret', '');
  Refused('a zero byte in the name', 'al'#0'ice', 'secret', '');
  Refused('a short key text', 'alice', 'secret', '0123456789A');
  try
    VostrelTake(nil);
    Check('a nil result', 'EVostrelError', 'no exception');
  except
    on E: EVostrelError do Check('a nil result raises', 'ok', 'ok');
  end;

  { The raw exports, in place on the caller's buffers. }
  StrPCopy(Name, 'alice');
  StrPCopy(Password, 'secret');
  Check('raw login answer', '6c4484351fe04fb914ba86170581bedb',
        VostrelTake(EncryptPasswordString(Name, Password, LongInt($1234ABCD), nil,
                                          VostrelCurrentVersion)));
  Check('name upper-cased in place', 'ALICE', StrPas(Name));
  Check('password upper-cased in place', 'SECRET', StrPas(Password));
  StrPCopy(Password, 'secret');
  Raw := EncryptPasswordChangeString(Name, Password, nil, VostrelCurrentVersion);
  Taken := VostrelTake(Raw);
  Check('a freed result holds none of its characters', 'cleared', LeftIn(Raw, Taken));
  StrPCopy(Password, 'secret');
  Check('raw password form', '5ebe2294ecd0e0f08eab7690d2a6ee69',
        VostrelTake(EncryptPasswordChangeString(nil, Password, nil, VostrelJoinedFormAbove)));
  Check('password form leaves the password', 'secret', StrPas(Password));

  time_t_to_struct_tm(951827415, Tm);
  Check('time_t to struct tm', '100 1 29 12 30 15 2 59 -1',
        Format('%d %d %d %d %d %d %d %d %d', [Tm.tm_year, Tm.tm_mon, Tm.tm_mday, Tm.tm_hour,
               Tm.tm_min, Tm.tm_sec, Tm.tm_wday, Tm.tm_yday, Tm.tm_isdst]));
  Back := Tm;
  Back.tm_isdst := 0;
  Check('struct tm to time_t', '951827415', IntToStr(struct_tm_to_time_t(@Back)));
  GetSwappedGotoTime(Info, Seconds, 12, 30, 15, 29, 2, 0);
  Check('goto time', '128 951827415', Format('%d %d', [Info, Seconds]));
  U.Info := $7B1580;
  U.Seconds := 951782400;
  time_u_to_struct_tm(U, Tm);
  Check('time_u by value, local breakdown', '100 1 29 6 1',
        Format('%d %d %d %d %d', [Tm.tm_year, Tm.tm_mon, Tm.tm_mday, Tm.tm_hour, Tm.tm_isdst]));
  Check('time_u to time_t', '951782400', IntToStr(time_u_to_time_t(U)));
  bigtime_to_time_u((UInt64(951782400123) shl 16) or $1580, FromBig);
  Check('bigtime to time_u', Format('%d %d', [$7B1580, 951782400]),
        Format('%d %d', [FromBig.Info, FromBig.Seconds]));
  Check('LongSwap', IntToHex($78563412, 8), IntToHex(LongSwap($12345678), 8));
  Check('LongLongSwap', IntToHex(Int64($0807060504030201), 16),
        IntToHex(Int64(LongLongSwap(UInt64($0102030405060708))), 16));
  Check('ShortSwap', IntToHex($0080, 4), IntToHex(ShortSwap($8000), 4));

  if Failures = 0 then WriteLn('all passed') else WriteLn(Failures, ' failed');
  if Failures <> 0 then Halt(1);
end.

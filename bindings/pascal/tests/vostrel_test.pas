{ The Pascal declarations against the library: known answers (alice/secret, computed by an MD5
  outside this code), the in-place upper-casing, the time records and the swaps. }
program vostrel_test;

{$MODE OBJFPC}{$H+}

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

var
  Name, Password: array[0..15] of AnsiChar;
  Tm, Back: TVostrelTm;
  U, FromBig: TVostrelTimeU;
  Info: LongWord;
  Seconds: LongInt;
begin
  StrPCopy(Name, 'alice');
  StrPCopy(Password, 'secret');
  Check('login answer', '6c4484351fe04fb914ba86170581bedb',
        VostrelTake(EncryptPasswordString(Name, Password, $1234ABCD, nil, VostrelCurrentVersion)));
  Check('name upper-cased in place', 'ALICE', StrPas(Name));
  Check('password upper-cased in place', 'SECRET', StrPas(Password));
  Check('keyed login answer', '37c317636745000a26cc7390ec6ebffd',
        VostrelTake(EncryptPasswordString(Name, Password, $1234ABCD, '0123456789AB',
                                          VostrelCurrentVersion)));
  StrPCopy(Password, 'secret');
  Check('password form', '5ebe2294ecd0e0f08eab7690d2a6ee69',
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
  bigtime_to_time_u((QWord(951782400123) shl 16) or $1580, FromBig);
  Check('bigtime to time_u', Format('%d %d', [$7B1580, 951782400]),
        Format('%d %d', [FromBig.Info, FromBig.Seconds]));
  Check('LongSwap', IntToHex($78563412, 8), IntToHex(LongSwap($12345678), 8));
  Check('LongLongSwap', IntToHex(QWord($0807060504030201), 16),
        IntToHex(LongLongSwap(QWord($0102030405060708)), 16));
  Check('ShortSwap', IntToHex($0080, 4), IntToHex(ShortSwap($8000), 4));

  if Failures = 0 then WriteLn('all passed') else WriteLn(Failures, ' failed');
  if Failures <> 0 then Halt(1);
end.

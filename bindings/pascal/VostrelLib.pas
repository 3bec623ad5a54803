{ VostrelLib for Free Pascal and Delphi: the fourteen exports, and a wrapper over the two
  password functions that copies its texts and raises an exception on every failure.

  The library is VostrelLib.dll on Windows and libvostrel.so elsewhere. Every 32-bit build of it,
  Windows or Linux, uses stdcall, and every 64-bit build the platform's one convention, which
  the compilers use for stdcall there: so every declaration is stdcall. The two password
  functions return a BSTR holding 32 ASCII characters packed two to a 16-bit unit: it is declared
  as a Pointer, not a WideString, because a Delphi WideString function result travels as a
  hidden parameter, not in EAX. In the joined form (version above $104000) they upper-case the
  name and the password IN PLACE: pass writable buffers, never string literals; or call
  VostrelLoginAnswer and VostrelChangeString, which pass copies of their own. A struct tm goes in
  by pointer (a const record may be copied onto the stack by a Pascal compiler).

  The unit compiles in Free Pascal's modes (objfpc, and fpc, where it switches itself to objfpc)
  and in Delphi mode, with FPC defined or not: it uses no type or idiom that Delphi lacks. }
unit VostrelLib;

{$IFDEF FPC}
  {$IFNDEF FPC_DELPHI}{$MODE OBJFPC}{$ENDIF}
  {$H+}
  {$PACKRECORDS C}
{$ENDIF}

interface

uses SysUtils;

const
{$IFDEF MSWINDOWS}
  VostrelLibName = 'VostrelLib.dll';
{$ELSE}
  VostrelLibName = 'vostrel';
{$ENDIF}
  VostrelJoinedFormAbove = $104000;
  VostrelCurrentVersion = $104001;
  VostrelGotoFlag = $80;

type
  { struct tm, in its own terms: tm_year counts from 1900, tm_mon from 0 (January), tm_wday from
    0 (Sunday), tm_yday from 0. Nine ints on Windows; glibc adds tm_gmtoff and tm_zone, which the
    Linux library writes. }
  TVostrelTm = record
    tm_sec, tm_min, tm_hour, tm_mday, tm_mon, tm_year, tm_wday, tm_yday, tm_isdst: LongInt;
{$IFNDEF MSWINDOWS}
    tm_gmtoff: NativeInt;
    tm_zone: PAnsiChar;
{$ENDIF}
  end;
  PVostrelTm = ^TVostrelTm;

  { time_u: flags (bits 0-7), dst hours (8-9), zone hours (10-15), millis (16-31); seconds. }
  TVostrelTimeU = record
    Info: LongWord;
    Seconds: LongInt;
  end;
  PVostrelTimeU = ^TVostrelTimeU;

  { What the wrapper raises: a text it cannot pass, a key text the DLL reads no key from, or a
    result the library could not allocate. }
  EVostrelError = class(Exception);

function LongSwap(Value: LongWord): LongWord; stdcall; external VostrelLibName;
function LongLongSwap(Value: UInt64): UInt64; stdcall; external VostrelLibName;
{ Read the result as 16 bits: only the 32-bit DLL promises a zero upper half. }
function ShortSwap(Value: Word): Word; stdcall; external VostrelLibName;
function GetSwappedGotoTime(out Info: LongWord; out Seconds: LongInt;
  Hour, Minute, Second, Day, Month, Year: LongInt): LongInt; stdcall; external VostrelLibName;
function EncryptPasswordString(Name, Password: PAnsiChar; Challenge: LongInt;
  KeyText: PAnsiChar; Version: LongInt): Pointer; stdcall; external VostrelLibName;
function EncryptPasswordChangeString(Name, Password: PAnsiChar; KeyText: PAnsiChar;
  Version: LongInt): Pointer; stdcall; external VostrelLibName;
function struct_tm_to_time_t(Tm: PVostrelTm): LongInt; stdcall; external VostrelLibName;
procedure struct_tm_to_time_u(Tm: PVostrelTm; out Value: TVostrelTimeU); stdcall;
  external VostrelLibName;
procedure time_t_to_struct_tm(Seconds: LongInt; out Tm: TVostrelTm); stdcall;
  external VostrelLibName;
procedure time_u_to_struct_tm(Value: TVostrelTimeU; out Tm: TVostrelTm); stdcall;
  external VostrelLibName;
function time_u_to_time_t(Value: TVostrelTimeU): LongInt; stdcall; external VostrelLibName;
procedure time_t_to_time_u(Seconds: LongInt; out Value: TVostrelTimeU); stdcall;
  external VostrelLibName;
procedure bigtime_to_struct_tm(Value: UInt64; out Tm: TVostrelTm); stdcall;
  external VostrelLibName;
procedure bigtime_to_time_u(Value: UInt64; out Time: TVostrelTimeU); stdcall;
  external VostrelLibName;

{ The result's allocator: OLE Automation's on Windows, the library's own elsewhere. }
{$IFDEF MSWINDOWS}
procedure SysFreeString(Text: Pointer); stdcall; external 'oleaut32.dll';
{$ELSE}
procedure SysFreeString(Text: Pointer); stdcall; external VostrelLibName;
{$ENDIF}

{ The 32 characters of a password function's result, which is then cleared and freed (free a
  result of the raw exports the same way: clear its 32 bytes, then SysFreeString). A nil result (the
  library could not allocate it, a nil text or a key text shorter than twelve characters) raises
  EVostrelError. }
function VostrelTake(Text: Pointer): AnsiString;

{ The login answer and the change string of whole texts: each is copied (the caller's strings
  are never upper-cased), and a zero byte in a name or password, or a key text of fewer than
  twelve characters, raises EVostrelError: the DLL would end the text there, and no client can
  send one. KeyText '' means no key; it is read as the DLL reads a key text. }
function VostrelLoginAnswer(const Name, Password: AnsiString; Challenge: LongWord;
  const KeyText: AnsiString = ''; Version: LongInt = VostrelCurrentVersion): AnsiString;
function VostrelChangeString(const Name, Password: AnsiString;
  const KeyText: AnsiString = ''; Version: LongInt = VostrelCurrentVersion): AnsiString;

implementation

function VostrelTake(Text: Pointer): AnsiString;
var
  Chars: AnsiString;
begin
  if Text = nil then
    raise EVostrelError.Create('VostrelLib: the password function returned no string (a nil ' +
      'text, a key text shorter than twelve characters, or no memory)');
  SetLength(Chars, 32);
  Move(Text^, Chars[1], 32);
  { OLE Automation's SysFreeString leaves the characters in the freed block: cleared first. }
  FillChar(Text^, 32, 0);
  SysFreeString(Text);
  VostrelTake := Chars;
end;

{ A writable, zero-terminated copy of Text; EVostrelError naming What when it holds a zero. }
function Copied(const Text, What: AnsiString): AnsiString;
var
  I: Integer;
  Copy: AnsiString;
begin
  for I := 1 to Length(Text) do
    if Text[I] = #0 then
      raise EVostrelError.Create('VostrelLib: ' + What + ' holds a zero byte, which no client ' +
        'can send');
  { A new string of its own: the library may write it. }
  Copy := Text + #0;
  Copied := Copy;
end;

procedure Wipe(var Text: AnsiString);
begin
  if Length(Text) > 0 then FillChar(Text[1], Length(Text), 0);
  Text := '';
end;

function KeyArgument(const KeyText: AnsiString): PAnsiChar;
var
  I: Integer;
begin
  KeyArgument := nil;
  if KeyText = '' then Exit;
  if Length(KeyText) < 12 then
    raise EVostrelError.Create('VostrelLib: a key text has twelve characters; this one has ' +
      IntToStr(Length(KeyText)));
  for I := 1 to 12 do
    if KeyText[I] = #0 then
      raise EVostrelError.Create('VostrelLib: a zero byte within the key text''s first twelve ' +
        'characters, where the DLL reads no key');
  KeyArgument := PAnsiChar(KeyText);
end;

function VostrelLoginAnswer(const Name, Password: AnsiString; Challenge: LongWord;
  const KeyText: AnsiString; Version: LongInt): AnsiString;
var
  N, P: AnsiString;
begin
  if Version > VostrelJoinedFormAbove then N := Copied(Name, 'the name') else N := Copied('', '');
  P := Copied(Password, 'the password');
  try
    VostrelLoginAnswer := VostrelTake(EncryptPasswordString(PAnsiChar(N), PAnsiChar(P),
      LongInt(Challenge), KeyArgument(KeyText), Version));
  finally
    Wipe(N);
    Wipe(P);
  end;
end;

function VostrelChangeString(const Name, Password: AnsiString; const KeyText: AnsiString;
  Version: LongInt): AnsiString;
var
  N, P: AnsiString;
begin
  if Version > VostrelJoinedFormAbove then N := Copied(Name, 'the name') else N := Copied('', '');
  P := Copied(Password, 'the password');
  try
    VostrelChangeString := VostrelTake(EncryptPasswordChangeString(PAnsiChar(N), PAnsiChar(P),
      KeyArgument(KeyText), Version));
  finally
    Wipe(N);
    Wipe(P);
  end;
end;

end.

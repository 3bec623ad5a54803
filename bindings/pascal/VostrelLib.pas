{ VostrelLib for Free Pascal and Delphi: the fourteen exports.

  The library is VostrelLib.dll on Windows (stdcall, the DLL's convention) and libvostrel.so on
  Linux (cdecl). The two password functions return a BSTR holding 32 ASCII characters packed two
  to a 16-bit unit: it is declared here as a Pointer, not a WideString, because a Delphi
  WideString function result travels as a hidden parameter, not in EAX. VostrelTake copies the
  32 characters and frees the result. In the joined form (version above $104000) the name and
  the password are upper-cased IN PLACE: pass writable buffers, never string literals. A struct
  tm goes in by pointer (a const record may be copied onto the stack by a Pascal compiler). }
unit VostrelLib;

{$IFDEF FPC}
  {$MODE OBJFPC}{$H+}
  {$PACKRECORDS C}
{$ENDIF}

interface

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
  { struct tm: nine ints on Windows; glibc adds tm_gmtoff and tm_zone, which the Linux library
    writes. }
  TVostrelTm = record
    tm_sec, tm_min, tm_hour, tm_mday, tm_mon, tm_year, tm_wday, tm_yday, tm_isdst: LongInt;
{$IFNDEF MSWINDOWS}
    tm_gmtoff: {$IFDEF FPC}PtrInt{$ELSE}NativeInt{$ENDIF};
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

function LongSwap(Value: LongWord): LongWord;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external VostrelLibName;
function LongLongSwap(Value: QWord): QWord;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external VostrelLibName;
{ Read the result as 16 bits: only the 32-bit DLL promises a zero upper half. }
function ShortSwap(Value: Word): Word;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external VostrelLibName;
function GetSwappedGotoTime(out Info: LongWord; out Seconds: LongInt;
  Hour, Minute, Second, Day, Month, Year: LongInt): LongInt;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external VostrelLibName;
function EncryptPasswordString(Name, Password: PAnsiChar; Challenge: LongInt;
  KeyText: PAnsiChar; Version: LongInt): Pointer;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external VostrelLibName;
function EncryptPasswordChangeString(Name, Password: PAnsiChar; KeyText: PAnsiChar;
  Version: LongInt): Pointer;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external VostrelLibName;
function struct_tm_to_time_t(Tm: PVostrelTm): LongInt;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external VostrelLibName;
procedure struct_tm_to_time_u(Tm: PVostrelTm; out Result_: TVostrelTimeU);
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external VostrelLibName;
procedure time_t_to_struct_tm(Seconds: LongInt; out Tm: TVostrelTm);
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external VostrelLibName;
procedure time_u_to_struct_tm(Value: TVostrelTimeU; out Tm: TVostrelTm);
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external VostrelLibName;
function time_u_to_time_t(Value: TVostrelTimeU): LongInt;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external VostrelLibName;
procedure time_t_to_time_u(Seconds: LongInt; out Result_: TVostrelTimeU);
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external VostrelLibName;
procedure bigtime_to_struct_tm(Value: QWord; out Tm: TVostrelTm);
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external VostrelLibName;
procedure bigtime_to_time_u(Value: QWord; out Result_: TVostrelTimeU);
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external VostrelLibName;

{ The result's allocator: OLE Automation's on Windows, the library's own elsewhere. }
{$IFDEF MSWINDOWS}
procedure SysFreeString(Text: Pointer); stdcall; external 'oleaut32.dll';
{$ELSE}
procedure SysFreeString(Text: Pointer); cdecl; external VostrelLibName;
{$ENDIF}

{ The 32 characters of a password function's result, which is then freed; '' for none. }
function VostrelTake(Result_: Pointer): AnsiString;

implementation

function VostrelTake(Result_: Pointer): AnsiString;
begin
  if Result_ = nil then
  begin
    VostrelTake := '';
    Exit;
  end;
  SetLength(VostrelTake, 32);
  Move(Result_^, VostrelTake[1], 32);
  SysFreeString(Result_);
end;

end.

unit SysUtils;
{ The two routines the example takes from SysUtils: Sleep returns at once,
  IntToHex as the real one writes it (upper-case digits, at least Digits of them). }
interface
procedure Sleep(Milliseconds: LongWord);
function IntToHex(Value: LongInt; Digits: Integer): string;
implementation
procedure Sleep(Milliseconds: LongWord);
begin
end;
function IntToHex(Value: LongInt; Digits: Integer): string;
const
  Hex: array[0..15] of Char = '0123456789ABCDEF';
var
  V: LongWord;
begin
  V := LongWord(Value);
  Result := '';
  repeat
    Result := Hex[V and 15] + Result;
    V := V shr 4;
  until V = 0;
  while Length(Result) < Digits do
    Result := '0' + Result;
end;
end.

unit Windows;
{ The one routine the guide's example takes from Windows: Sleep, returning
  at once (the stand-in library has its records ready at every call). }
interface
procedure Sleep(Milliseconds: LongWord);
implementation
procedure Sleep(Milliseconds: LongWord);
begin
end;
end.

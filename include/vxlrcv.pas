{ vxlrcv.pas: the receiver library VxlRcv.dll for Delphi (4 and later) and
  Free Pascal in Delphi mode (fpc -Mdelphi): its record layouts, constants
  and exports, as vxlrcv.h gives them for C.

  Add this unit to the project and put VxlRcv.dll beside the program (or in
  the Windows system directory). Every export is stdcall with a plain name;
  results are 32-bit integers; no export raises an exception or sets the
  last-error value. Call the library from one thread, the main (window)
  thread: it takes no locks.

  The records are packed: InfoRecord is 57 bytes, CardSettings 34, exactly
  as the DLL copies them. Do not remove "packed": Delphi would align the
  Integer fields and the layout would no longer match.

  Binding at run time instead of at load time (the program then starts
  without the DLL): LoadLibrary('VxlRcv.dll'), then
    @ReceiveInfoProc := GetProcAddress(Module, 'ReceiveInfo');
  with the procedural types TVxlReceiveInfoProc and friends below. }
unit VxlRcv;

{$IFDEF FPC}
  {$MODE DELPHI}
{$ENDIF}

interface

const
  { Version of this unit and of the binaries it came with. }
  VXLRCV_VERSION_MAJOR = 1;
  VXLRCV_VERSION_MINOR = 2;
  VXLRCV_VERSION_PATCH = 0;
  VXLRCV_VERSION_STRING = '1.2.0';

  VxlRcvDll = 'VxlRcv.dll';

  { Base ports of the card. }
  VXL_PORT_1E0 = 480;
  VXL_PORT_2E0 = 736;

  { InitRcv's results (checked in this order), and the card kinds it returns
    on success. }
  VXL_INIT_NO_CARD = 0;      { no card answered in this call }
  VXL_INIT_BAD_PORT = 1;     { configured base port is neither 480 nor 736 }
  VXL_INIT_BAD_IRQ = 2;      { configured interrupt line is none of 5, 7, 10, 11, 12, 15 }
  VXL_INIT_BAD_MAGAZINE = 3; { configured magazine is above 7 }
  VXL_INIT_NET_LISTENING = 6; { network build (net/VxlRcv.dll): listening for the relay }
  VXL_CARD_KIND_4 = 4;       { older card: no interrupts; read it by polling }
  VXL_INIT_SETUP_INCOMPLETE = 5; { a card answered, but its set-up was cut short: see the guide }
  VXL_CARD_KIND_4A = 74;     { card kind 4A }
  VXL_CARD_KIND_CA = 202;    { card kind CA }

  { NetResult's counts, by index (network build only). }
  VXL_NET_ACCEPTED = 0;      { datagrams taken in }
  VXL_NET_MISSING = 1;       { datagrams lost on the way: the sum of the sequence gaps }
  VXL_NET_GAPS = 2;          { sequence gaps }
  VXL_NET_OUT_OF_ORDER = 3;  { dropped: repeated or out of order, or of an earlier relay run }
  VXL_NET_WRONG_SENDER = 4;  { refused: not from the configured relay address }
  VXL_NET_KEY_FAILED = 5;    { refused: keyed check missing or wrong }
  VXL_NET_MALFORMED = 6;     { refused: not a relay datagram }
  VXL_NET_RESTARTS = 7;      { relay restarts followed }
  VXL_NET_PACKETS = 8;       { packets in the datagrams taken in }
  VXL_NET_COUNTERS = 9;

  { TInfoRecord.Flags: which optional bytes the packet carried. }
  VXL_FLAG_AUX = 2;     { Aux holds a byte (else -1) }
  VXL_FLAG_SEGMENT = 4; { Segment holds a byte (else -1) }
  VXL_FLAG_LENGTH = 8;  { ExplicitLength and Segmented come from a length byte }

  { Sizes and capacities. }
  VXL_PAYLOAD_SIZE = 36;    { TInfoRecord.Payload }
  VXL_RECORDS_MAX = 99;     { records one ReceiveInfo call can make ready }
  VXL_SETUP_MESSAGE = 2258; { the notification message number the setup program uses }

type
  { A window handle (HWND; a form's Handle) as the exports take it. }
  TVxlWindow = LongWord;

  { Card settings, 34 bytes, packed. Only the setup build's TestPcVersion
    takes one. }
  TCardSettings = packed record
    Port: Word;           {  0: card base I/O port, 480 ($1E0) or 736 ($2E0) }
    FrameCode: Integer;   {  2: stored and carried; unused }
    Irq: Integer;         {  6: interrupt line 5, 7, 10, 11, 12 or 15 }
    Magazine: Integer;    { 10: teletext magazine 0..7 }
    Region: Integer;      { 14: region number; stored and carried }
    ReceiveMode: Integer; { 18: application build only; stored and carried }
    InputSignal: Integer; { 22: application build only; stored and carried }
    Reserved: Integer;    { 26: card kind after a successful detection (what InitRcv returns) }
    KindCode: Integer;    { 30: written by TestPcVersion: the card's version reply when it works
                                with interrupts, else the card kind; shown by the setup program
                                in hexadecimal as the version number }
  end;
  PCardSettings = ^TCardSettings;

  { One decoded record, 57 bytes, packed, as DataAcquisition copies it out.
    An information item is the pair (Number, InfoClass); the C header calls
    the class field Class, a reserved word in Pascal. }
  TInfoRecord = packed record
    Flags: Byte;            {  0: VXL_FLAG_* bits }
    InfoClass: Byte;        {  1: number of hexadecimal digits of Number, 0..7 }
    ClassHighBit: Byte;     {  2: spare bit of the class field, 0 or 1 }
    Segmented: Byte;        {  3: 1: one part of a larger whole; 0 without a length byte }
    Number: LongWord;       {  4: item number; 0 for class 0 }
    Aux: Integer;           {  8: aux byte 0..255, -1 when absent (not covered by the check value) }
    Segment: Integer;       { 12: segment byte 0..255, -1 when absent }
    ExplicitLength: Integer; { 16: 0..63, -1 without a length byte }
    PayloadLength: Byte;    { 20: payload bytes in Payload, 0..36 }
    Payload: array[0..VXL_PAYLOAD_SIZE - 1] of Byte; { 21: payload, then a zero byte when shorter }
  end;
  PInfoRecord = ^TInfoRecord;

  { Procedural types for binding at run time with GetProcAddress. }
  TVxlInitRcvProc = function(Window: TVxlWindow; Message: LongWord): Integer; stdcall;
  TVxlReceiveInfoProc = function: Integer; stdcall;
  TVxlDataAcquisitionProc = function(Index: Integer; var Rec: TInfoRecord): Integer; stdcall;
  TVxlCtrlIntrProc = function(Enable: Integer): Integer; stdcall;
  TVxlTestResultProc = procedure(var PacketCount: Integer; var DecodedCount: Integer); stdcall;
  TVxlRegisterInfoProc = function(Number: Integer; InfoClass: Integer): Integer; stdcall;
  TVxlCancelInfoProc = function(Number: Integer; InfoClass: Integer): Integer; stdcall;
  TVxlRetrieveCardProc = function: Integer; stdcall;
  TVxlTestPcVersionProc = function: Integer; stdcall;
  TVxlRegisterWindowProc = procedure(Window: TVxlWindow; Message: LongWord); stdcall;
  TVxlTunerProc = function: Integer; stdcall;
  TVxlCheckProc = procedure(Value: Integer); stdcall;
  { The setup build's (Tavcon6.dll) different argument lists. }
  TVxlSetupTestPcVersionProc = function(var Settings: TCardSettings): Integer; stdcall;
  TVxlSetupRegisterWindowProc = procedure(Window: TVxlWindow; Message: LongWord; Irq: Integer); stdcall;
  TVxlSetupTunerProc = function(TunerPort: Integer; Channel: Integer): Integer; stdcall;
  TVxlRestoreIRQxProc = procedure; stdcall;
  { The network build's (net/VxlRcv.dll) own export, ordinal 17: bind it with
    GetProcAddress(Module, 'NetResult'); the card builds have none. }
  TVxlNetResultProc = function(var Counters: Integer; Count: Integer): Integer; stdcall; { Counters: the first of Count integers }

{ The application build's exports (ordinal in brackets). See the application
  guide for what each does. }

{ [16] Reads vxlrcv6.ini, registers the window and message with the driver,
  detects and sets up the card, tunes and registers the configured items.
  VXL_INIT_BAD_PORT, _BAD_IRQ or _BAD_MAGAZINE for a bad configuration,
  otherwise the card kind (VXL_CARD_KIND_*), VXL_INIT_SETUP_INCOMPLETE when
  a card answered but its set-up was cut short, or VXL_INIT_NO_CARD. A program
  that polls on a timer may pass 0 for both. }
function InitRcv(Window: TVxlWindow; Message: LongWord): Integer; stdcall; external VxlRcvDll;
{ [2] Detects the card at the configured port; called by InitRcv. 1 found, 0 none. }
function TestPcVersion: Integer; stdcall; external VxlRcvDll;
{ [6] Registers window and message with the driver; called by InitRcv. }
procedure RegisterWindow(Window: TVxlWindow; Message: LongWord); stdcall; external VxlRcvDll;
{ [13] Tunes the configured channel; called by InitRcv. 1, or 0 for a channel outside 1..105. }
function Tuner: Integer; stdcall; external VxlRcvDll;
{ [10] Drains the card and selects the records to hand out: their number, 0..99. }
function ReceiveInfo: Integer; stdcall; external VxlRcvDll;
{ [7] Copies ready record Index (0 .. ReceiveInfo - 1) into Rec. 1 copied, 0 no such record. }
function DataAcquisition(Index: Integer; var Rec: TInfoRecord): Integer; stdcall; external VxlRcvDll;
{ [9] Nonzero switches the card's interrupt requests on and re-arms the driver; 0 off. }
function CtrlIntr(Enable: Integer): Integer; stdcall; external VxlRcvDll;
{ [11] Packets examined and packets decoded since load. The difference counts
  damaged copies thrown away, not records lost. }
procedure TestResult(var PacketCount: Integer; var DecodedCount: Integer); stdcall; external VxlRcvDll;
{ [3], [4] Register or cancel an information item and its sub-items. Always 1. }
function RegisterInfo(Number: Integer; InfoClass: Integer): Integer; stdcall; external VxlRcvDll;
function CancelInfo(Number: Integer; InfoClass: Integer): Integer; stdcall; external VxlRcvDll;
{ [8] Idles the card's decoder and switches its interrupt requests off. Returns 0. }
function RetrieveCard: Integer; stdcall; external VxlRcvDll;
{ [12] Does nothing. }
procedure Check(Value: Integer); stdcall; external VxlRcvDll;

implementation

end.

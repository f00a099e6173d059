{ The VxlRcv unit against the C header's layouts: sizes and offsets, and a
  record and two counters filled by a C library built from vxlrcv.h. }
program PascalUse;

{$MODE DELPHI}

uses VxlRcv;

var
  Failures: Integer = 0;

function IntToStr(V: Int64): string;
begin
  Str(V, Result);
end;

procedure Expect(Ok: Boolean; const What: string);
begin
  if not Ok then
  begin
    WriteLn('FAILED: ', What);
    Inc(Failures);
  end;
end;

procedure ExpectOffset(Actual, Wanted: PtrUInt; const Field: string);
begin
  Expect(Actual = Wanted, Field + ' at offset ' + IntToStr(Actual) + ', not ' + IntToStr(Wanted));
end;

var
  R: TInfoRecord;
  S: PCardSettings;
  P: PInfoRecord;
  Packets, Decoded, I: Integer;
  Fetch: TVxlDataAcquisitionProc;
  Counts: TVxlTestResultProc;
  Init: TVxlInitRcvProc;
  Reg: TVxlRegisterInfoProc;
begin
  Expect(SizeOf(TInfoRecord) = 57, 'SizeOf(TInfoRecord) = ' + IntToStr(SizeOf(TInfoRecord)));
  Expect(SizeOf(TCardSettings) = 34, 'SizeOf(TCardSettings) = ' + IntToStr(SizeOf(TCardSettings)));
  P := nil;
  ExpectOffset(PtrUInt(@P^.Flags), 0, 'Flags');
  ExpectOffset(PtrUInt(@P^.InfoClass), 1, 'InfoClass');
  ExpectOffset(PtrUInt(@P^.ClassHighBit), 2, 'ClassHighBit');
  ExpectOffset(PtrUInt(@P^.Segmented), 3, 'Segmented');
  ExpectOffset(PtrUInt(@P^.Number), 4, 'Number');
  ExpectOffset(PtrUInt(@P^.Aux), 8, 'Aux');
  ExpectOffset(PtrUInt(@P^.Segment), 12, 'Segment');
  ExpectOffset(PtrUInt(@P^.ExplicitLength), 16, 'ExplicitLength');
  ExpectOffset(PtrUInt(@P^.PayloadLength), 20, 'PayloadLength');
  ExpectOffset(PtrUInt(@P^.Payload), 21, 'Payload');
  S := nil;
  ExpectOffset(PtrUInt(@S^.Port), 0, 'Port');
  ExpectOffset(PtrUInt(@S^.FrameCode), 2, 'FrameCode');
  ExpectOffset(PtrUInt(@S^.Irq), 6, 'Irq');
  ExpectOffset(PtrUInt(@S^.Magazine), 10, 'Magazine');
  ExpectOffset(PtrUInt(@S^.Region), 14, 'Region');
  ExpectOffset(PtrUInt(@S^.ReceiveMode), 18, 'ReceiveMode');
  ExpectOffset(PtrUInt(@S^.InputSignal), 22, 'InputSignal');
  ExpectOffset(PtrUInt(@S^.Reserved), 26, 'Reserved');
  ExpectOffset(PtrUInt(@S^.KindCode), 30, 'KindCode');

  { The exports as declared, called into the C library. }
  Expect(InitRcv(0, VXL_SETUP_MESSAGE) = VXL_CARD_KIND_CA, 'InitRcv(0, 2258)');
  Expect(DataAcquisition(0, R) = 0, 'DataAcquisition(0) copies nothing');
  FillChar(R, SizeOf(R), 0);
  Expect(DataAcquisition(1, R) = 1, 'DataAcquisition(1) = 1');
  Expect(R.Flags = VXL_FLAG_SEGMENT or VXL_FLAG_LENGTH, 'Flags read back');
  Expect(R.InfoClass = 3, 'InfoClass read back');
  Expect(R.ClassHighBit = 1, 'ClassHighBit read back');
  Expect(R.Segmented = 1, 'Segmented read back');
  Expect(R.Number = $12345678, 'Number read back');
  Expect(R.Aux = -1, 'Aux read back');
  Expect(R.Segment = $10, 'Segment read back');
  Expect(R.ExplicitLength = $2A0B1C3D, 'ExplicitLength read back');
  Expect(R.PayloadLength = 36, 'PayloadLength read back');
  for I := 0 to VXL_PAYLOAD_SIZE - 1 do
    Expect(R.Payload[I] = $40 + I, 'Payload[' + IntToStr(I) + '] read back');
  TestResult(Packets, Decoded);
  Expect((Packets = 3339) and (Decoded = 3113), 'TestResult counts');
  Expect(RegisterInfo($12, 2) = 1, 'RegisterInfo($12, 2)');
  Expect(CancelInfo($13, 2) = 1, 'CancelInfo($13, 2)');
  Expect(ReceiveInfo = 2, 'ReceiveInfo');
  Expect(CtrlIntr(1) = 1, 'CtrlIntr(1)');
  Expect((TestPcVersion = 1) and (Tuner = 1) and (RetrieveCard = 0), 'TestPcVersion, Tuner, RetrieveCard');
  RegisterWindow(0, 0);
  Check(0);

  { The procedural types fit the declared exports. }
  Fetch := DataAcquisition;
  Counts := TestResult;
  Init := InitRcv;
  Reg := RegisterInfo;
  FillChar(R, SizeOf(R), 0);
  Expect((Fetch(1, R) = 1) and (R.Number = $12345678), 'DataAcquisition through TVxlDataAcquisitionProc');
  Packets := 0;
  Counts(Packets, Decoded);
  Expect(Packets = 3339, 'TestResult through TVxlTestResultProc');
  Expect(Init(0, VXL_SETUP_MESSAGE) = VXL_CARD_KIND_CA, 'InitRcv through TVxlInitRcvProc');
  Expect(Reg($12, 2) = 1, 'RegisterInfo through TVxlRegisterInfoProc');

  if Failures = 0 then
    WriteLn('ok: TInfoRecord 57 bytes, TCardSettings 34, every offset and field as the C header lays them out');
  Halt(Ord(Failures <> 0));
end.

{ vellumark-chmcmd: the HTML Help compiler a documentation run uses where it has been built,
  Free Pascal's chm packages (from the fpc-source package) with the two changes beside this
  file, which make the compile grow linearly with the project:
    match-finder.patch        the compressor looks for matches through hash chains where it
                              stands, instead of scanning each block once per match length;
    fulltext-documents.patch  the full-text index adds a page to a word's pages without looking
                              through all of them first.
  Usage: vellumark-chmcmd [--no-html-scan | --html-scan] [--verbosity N] PROJECT.hhp
  Writes the compiled file the project names, beside the project; messages go to standard
  output. Exit status 0 when the file was written, 1 when it was not, 2 on a bad command line. }
program vellumark_chmcmd;

{$mode objfpc}{$H+}

uses
  {$ifdef unix}cwstring,{$endif}
  Classes, SysUtils, chmfilewriter;

type
  TMessages = class
    Verbosity: Integer;
    procedure Progress(Project: TChmProject; CurrentFile: String);
  end;

var
  Messages: TMessages;

procedure TMessages.Progress(Project: TChmProject; CurrentFile: String);
begin
  if Verbosity >= 5 then
    WriteLn('Adding file ', CurrentFile);
end;

procedure OnError(Project: TChmProject; ErrorKind: TChmProjectErrorKind; Msg: String;
  DetailLevel: Integer = 0);
const
  Kinds: array[TChmProjectErrorKind] of String = ('Error', 'Warning', 'Hint', 'Note', '');
begin
  if DetailLevel > Messages.Verbosity then
    Exit;
  if Kinds[ErrorKind] <> '' then
    WriteLn(Kinds[ErrorKind], ': ', Msg)
  else
    WriteLn(Msg);
end;

procedure Usage;
begin
  WriteLn('usage: vellumark-chmcmd [--no-html-scan | --html-scan] [--verbosity N] PROJECT.hhp');
end;

var
  Project: TChmProject;
  Output: TFileStream;
  ProjectFile, OutputName: String;
  Scan: Boolean;
  I: Integer;
begin
  Messages := TMessages.Create;
  Messages.Verbosity := 1;
  Scan := True;
  ProjectFile := '';
  I := 1;
  while I <= ParamCount do
  begin
    if ParamStr(I) = '--no-html-scan' then
      Scan := False
    else if ParamStr(I) = '--html-scan' then
      Scan := True
    else if (ParamStr(I) = '--verbosity') and (I < ParamCount) then
    begin
      Inc(I);
      Messages.Verbosity := StrToIntDef(ParamStr(I), 1);
    end
    else if (ParamStr(I) = '-h') or (ParamStr(I) = '--help') then
    begin
      Usage;
      Halt(0);
    end
    else if (Copy(ParamStr(I), 1, 1) = '-') or (ProjectFile <> '') then
    begin
      Usage;
      Halt(2);
    end
    else
      ProjectFile := ParamStr(I);
    Inc(I);
  end;
  if ProjectFile = '' then
  begin
    Usage;
    Halt(2);
  end;
  if not FileExists(ProjectFile) then
  begin
    WriteLn('Error: cannot find the project file ', ProjectFile);
    Halt(1);
  end;

  Project := TChmProject.Create;
  try
    try
      Project.OnError := @OnError;
      Project.OnProgress := @Messages.Progress;
      Project.LoadFromHhp(ProjectFile, False);
      Project.ScanHtmlContents := Scan;
      Project.ReadmeMessage := 'Compiled by vellumark-chmcmd (CHMCmd ' + {$I %FPCVERSION%} +
        ' with the changes of tools/helpcompiler)';
      OutputName := Project.OutputFileName;
      if OutputName = '' then
        OutputName := ChangeFileExt(ExtractFileName(ProjectFile), '.chm');
      OutputName := IncludeTrailingPathDelimiter(Project.ProjectDir) + OutputName;
      Output := TFileStream.Create(OutputName, fmCreate);
      try
        Project.WriteChm(Output);
      finally
        Output.Free;
      end;
      if Scan then
        Project.ShowUndefinedAnchors;
    except
      on E: Exception do
      begin
        WriteLn('Error: ', E.Message);
        Halt(1);
      end;
    end;
  finally
    Project.Free;
  end;
end.

// Loads fuzzed bytes as an XSDE file into the converter's index, then
// converts a small fixed scheme whose objects look their equipment and
// measurements up in that index.

#include "FuzzConvert.h"

#include "CConvertSivraXSDE.h"

namespace {

// Objects with the identifiers the XSDE seeds use: a breaker (sTag 1), a
// composite cell on the page (sTag 30) and inside a substation (sTag 12),
// and a cable line.
const char fixedScheme[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<SDEDocument>
  <Counters lastSTag="31"/>
  <Pages>
    <Page sSize="1600 1000" title="XSDE" schemeType="substation" color="16777215">
      <SDEObjects>
        <Type typ="13" orient="NORMAL" scale="0" detLev="0" Layer="1">
          <SDE sTag="1" origin="20 20" nodes="1 2">
            <Tech className="Breaker" DispName="Q1" voltage="10kV" RTID="1001"/>
          </SDE>
          <SDE sTag="6" origin="40 20" nodes="2 3">
            <Tech className="Breaker" DispName="Q6" voltage="10kV" RTID="1006"/>
            <Tech2 className="Breaker" DispName="Q6-2" voltage="10kV" RTID="1007"/>
          </SDE>
        </Type>
        <Type typ="74" orient="NORMAL" scale="0" detLev="0" Layer="1">
          <SDE sTag="10" origin="60 50" nodes="3 4" distanceBuses="6" lengthBuses="40">
            <Tech className="Substation" DispName="TP-1" voltage="10kV" RTID="1000"/>
            <Bay fDispNum="1" slot="1" busBarNo="1" deadJoint="0">
              <SDE typ="69" sTag="12" origin="30 60" nodes="5 3" connectorsPos="0 6" trolleys="1">
                <Tech className="Cell" DispName="Incoming 1" voltage="10kV" RTID="1200"/>
                <Techs>
                  <TechData index="0" className="Disconnector" DispName="QS1-1" RTID="1201"/>
                  <TechData index="1" className="Breaker" DispName="Q1-1" RTID="1202" closed="1"/>
                  <TechData index="3" className="CircuitBreaker" DispName="QF1-1" RTID="1204"/>
                </Techs>
              </SDE>
            </Bay>
            <BusBar>
              <SDE typ="24" sTag="22" points="20 40,55 40" nodes="5" width="4">
                <Tech className="BusbarSection" DispName="1 SB" voltage="10kV" RTID="2200"/>
              </SDE>
            </BusBar>
          </SDE>
        </Type>
        <Type typ="71" orient="NORMAL" scale="0" detLev="0" Layer="1">
          <SDE sTag="30" origin="140 60" nodes="4 11" connectorsPos="0 4">
            <Tech className="Breaker" DispName="Cell 30" voltage="10kV" RTID="3000"/>
            <Techs>
              <TechData index="0" className="Disconnector" DispName="QS-30" RTID="3001"/>
              <TechData index="1" className="Breaker" DispName="Q-30" RTID="3002"/>
              <TechData index="2" className="GroundDisconnector" DispName="QE-30" RTID="3003"/>
            </Techs>
          </SDE>
        </Type>
        <Type typ="23" orient="NORMAL" scale="0" detLev="0" Layer="1" color="200">
          <SDE sTag="31" points="140 70,140 110" nodes="11 12" width="2">
            <Tech className="ACLineSegment" DispName="CL-10" voltage="10kV" RTID="3100"/>
          </SDE>
        </Type>
      </SDEObjects>
    </Page>
  </Pages>
</SDEDocument>
)";

// The scheme text never changes, so it is written on the first call and the same file is converted
// for every input.
QString schemePath()
{
    static const QString path = [] {
        const QString file = fuzz::scratchPath(QStringLiteral("xsde-scheme.xml"));
        const QByteArray bytes(fixedScheme);
        fuzz::writeBytes(
            file, reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
        return file;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The order matters: initialise creates the application object and unsets the element library
    // variable before the converter is constructed. The scheme is written last, ahead of the first
    // input.
    fuzz::initialise();
    fuzz::converter();
    schemePath();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Only the index varies between inputs; the scheme stays fixed. The steps build on each other:
    // load the index, query it, convert, check that the index is gone, then read and clear the
    // diagnostics.
    CSchModusConverter &run = fuzz::converter();
    const QString input = fuzz::scratchPath(QStringLiteral("index.xsde"));
    const QString output = fuzz::scratchPath(QStringLiteral("xsde-scheme.sivra.xml"));
    fuzz::writeBytes(input, data, size);

    QString errorText;
    int errorLine = 0;
    int errorColumn = 0;
    // A refused file is a normal result here as long as it gives a reason. The run goes on to the
    // conversion either way, so the converter also has to cope with what a failed load leaves
    // behind.
    const bool loaded = run.sivraXSDE->read(input, &errorText, &errorLine, &errorColumn);
    if (!loaded && errorText.isEmpty())
        fuzz::fail("a failed XSDE load gave no reason");
    // Look-ups the host makes directly, with the identifiers of the seeds.
    Q_UNUSED(run.sivraXSDE->getEquipment(1, 1001).size());
    // Both queries must come before the conversion, which has to leave the index empty. The pair
    // 12 and 1202 matches the cell with sTag 12 in the fixed scheme and its breaker with RTID
    // 1202; 1 and 1001 match the breaker with sTag 1.
    Q_UNUSED(run.sivraXSDE->getEquipment(12, 1202).size());

    // Without this, the file from the previous input could pass for the output of this one.
    fuzz::removeFile(output);
    run.diagnostika->addScheme(QStringLiteral("xsde-scheme.xml"), 0);
    const bool written = run.convertFile(schemePath(), output);
    // Stricter than convertBytes, where a failed conversion is acceptable: the scheme is known to
    // be good, so no index content may make it fail.
    if (!written)
        fuzz::fail("the fixed scheme was not converted", run.lastErrorText);
    // fail does not return, so written is true here and the full check of the document applies. It
    // also catches canary text that an external entity in the index might have carried into the
    // output.
    fuzz::checkOutput(written, output, "Sivra_Document");
    // An index serves one conversion. Entries left over would mix with those of the next input and
    // make a failure depend on earlier runs.
    if (run.sivraXSDE->sortedCount != 0 || !run.sivraXSDE->sortedObjects.isEmpty())
        fuzz::fail("the XSDE index outlived the conversion");
    // Ends with endConvert, so the records are walked first and cleared only afterwards.
    fuzz::readDiagnostics(run.diagnostika);
    // The converter outlives this input, and its diagnostics would otherwise grow with every run.
    run.diagnostika->clear();
    return 0;
}

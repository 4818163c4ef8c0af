// Writes register_words.txt, the words the benchmarks' registers are made of: Brazilian first
// names and surnames (from @faker-js/faker's pt_BR and pt_PT locales, surnames ordered from the
// most common, as a register has them), street prefixes, and the program's own lists of cities,
// neighbourhoods, health plans and the parts of consultation texts. Run by hand, once, with
//   npm install @faker-js/faker@9 && node make_register_words.mjs > register_words.txt
// The file is kept in the repository; no build or test runs this script.
import { pt_BR, pt_PT } from '@faker-js/faker';

const unique = (list) => [...new Set(list)].sort((a, b) => a.localeCompare(b, 'pt-BR'));

// The most common surnames of Brazil first, in order; the rest follow alphabetically.
const commonSurnames = [
  'Silva', 'Santos', 'Oliveira', 'Souza', 'Rodrigues', 'Ferreira', 'Alves', 'Pereira', 'Lima',
  'Gomes', 'Costa', 'Ribeiro', 'Martins', 'Carvalho', 'Almeida', 'Lopes', 'Soares', 'Fernandes',
  'Vieira', 'Barbosa', 'Rocha', 'Dias', 'Nascimento', 'Andrade', 'Moreira', 'Nunes', 'Marques',
  'Machado', 'Mendes', 'Freitas', 'Cardoso', 'Ramos', 'Gonçalves', 'Santana', 'Teixeira',
  'Araújo', 'Moura', 'Cavalcanti', 'Monteiro', 'Correia', 'Pinto', 'Melo', 'Campos', 'Castro',
  'Batista', 'Reis', 'Borges', 'Barros', 'Azevedo', 'Cunha', 'Rezende', 'Fonseca', 'Miranda',
  'Farias', 'Nogueira', 'Medeiros', 'Queiroz', 'Moraes', 'Pires', 'Tavares', 'Sampaio', 'Brito',
];
const otherSurnames = unique([...pt_BR.person.last_name.generic, ...pt_PT.person.last_name.generic])
  .filter((name) => !commonSurnames.includes(name));

const sections = {
  nomes_femininos: unique([...pt_BR.person.first_name.female, ...pt_PT.person.first_name.female]),
  nomes_masculinos: unique([...pt_BR.person.first_name.male, ...pt_PT.person.first_name.male]),
  sobrenomes: [...commonSurnames, ...otherSurnames],
  logradouros: ['Rua', 'Rua', 'Rua', 'Rua', 'Avenida', 'Avenida', 'Travessa', 'Alameda', 'Praça',
                'Estrada'],
  datas: ['Sete de Setembro', 'XV de Novembro', 'Primeiro de Maio', 'Treze de Maio',
          'Vinte e Cinco de Março', 'Nove de Julho', 'Doze de Outubro', 'Vinte e Um de Abril'],
  bairros: ['Centro', 'Jardim América', 'Vila Nova', 'Jardim Paulista', 'Boa Vista', 'Santa Cecília',
            'Vila Mariana', 'Jardim das Flores', 'Parque São Jorge', 'Vila Industrial',
            'Jardim Europa', 'Bela Vista', 'Santo Antônio', 'São José', 'Cidade Nova',
            'Jardim Planalto', 'Vila Rica', 'Parque das Nações', 'Bom Retiro', 'Liberdade',
            'Jardim Primavera', 'Nossa Senhora Aparecida', 'Vila Esperança', 'Alto da Boa Vista'],
  cidades: ['São Paulo', 'Rio de Janeiro', 'Belo Horizonte', 'Campinas', 'Salvador', 'Curitiba',
            'Porto Alegre', 'Recife', 'Fortaleza', 'Goiânia', 'Guarulhos', 'Santo André',
            'São Bernardo do Campo', 'Osasco', 'Sorocaba', 'Ribeirão Preto', 'Uberlândia',
            'Juiz de Fora', 'Londrina', 'Joinville', 'Florianópolis', 'Niterói', 'Santos',
            'São José dos Campos', 'Jundiaí', 'Piracicaba', 'Bauru', 'Maringá', 'Caxias do Sul',
            'Vitória', 'Natal', 'João Pessoa', 'Maceió', 'Teresina', 'São Luís', 'Belém',
            'Manaus', 'Cuiabá', 'Campo Grande', 'Aracaju'],
  planos: ['Particular', 'Particular', 'Particular', 'Unimed', 'Unimed', 'Amil', 'Bradesco Saúde',
           'SulAmérica', 'Hapvida', 'NotreDame Intermédica', 'Porto Seguro Saúde', 'Cassi',
           'Golden Cross', 'São Francisco Saúde', 'Prevent Senior', ''],
  queixas: ['cefaleia frontal', 'dor lombar', 'tosse seca', 'febre vespertina', 'dor abdominal difusa',
            'dor epigástrica em queimação', 'tontura ao levantar', 'dispneia aos esforços',
            'dor torácica atípica', 'cansaço e sonolência', 'náuseas e vômitos', 'diarreia aquosa',
            'dor de garganta e odinofagia', 'coriza e obstrução nasal', 'lesões pruriginosas na pele',
            'dor no joelho direito', 'dor no ombro esquerdo', 'palpitações', 'insônia',
            'ardência ao urinar', 'edema de membros inferiores', 'perda de peso', 'ansiedade',
            'dor de ouvido', 'dor cervical irradiada para o braço'],
  historias: ['Refere início do quadro há %d dias, com piora progressiva e sem fatores de melhora claros.',
              'Nega febre, calafrios ou perda de peso no período; relata sono irregular há %d semanas.',
              'Já apresentou episódio semelhante há %d meses, tratado com sintomáticos, com boa resposta.',
              'Faz uso contínuo de losartana 50 mg e metformina 850 mg, com adesão irregular nos últimos %d dias.',
              'Relata alimentação irregular, consumo de café em excesso e pouca ingestão de água (cerca de %d copos por dia).',
              'Trabalha em pé por %d horas diárias; sedentário, sem atividade física regular.',
              'Antecedentes familiares de hipertensão arterial e diabetes; mãe com cardiopatia aos %d anos.',
              'Tabagista de %d cigarros por dia, etilista social; nega uso de outras substâncias.',
              'Alergia referida a dipirona; nega cirurgias prévias e internações nos últimos %d anos.',
              'Sintomas pioram à noite e ao deitar; acorda em média %d vezes por noite.'],
  exames: ['Ao exame: bom estado geral, corado, hidratado, afebril; PA %d/80 mmHg, FC 78 bpm.',
           'Ausculta pulmonar com murmúrio vesicular presente, sem ruídos adventícios; SatO2 %d%%.',
           'Ausculta cardíaca com ritmo regular em dois tempos, bulhas normofonéticas, sem sopros; FC %d bpm.',
           'Abdome flácido, doloroso à palpação profunda em epigástrio, sem sinais de irritação peritoneal; peso %d kg.',
           'Orofaringe hiperemiada, sem exsudato; linfonodos cervicais palpáveis de até %d mm, móveis e indolores.',
           'Membros inferiores com edema de %d+/4+, sem sinais de trombose venosa profunda.',
           'Coluna lombar com contratura paravertebral e dor à flexão; Lasègue negativo; glicemia capilar %d mg/dL.',
           'Otoscopia com membrana timpânica hiperemiada à direita; temperatura axilar 37,%d °C.'],
  condutas: ['Solicitados hemograma completo, glicemia de jejum, creatinina e urina tipo I; retorno em %d dias com os resultados.',
             'Orientado quanto à hidratação, repouso relativo e sinais de alarme; retorno se piora ou em %d dias.',
             'Encaminhado ao ortopedista e à fisioterapia, com %d sessões iniciais.',
             'Solicitada radiografia de tórax em PA e perfil; reavaliação em %d dias.',
             'Ajustada a dose do anti-hipertensivo; medir a pressão em casa e anotar por %d dias.',
             'Prescrito tratamento sintomático e orientada dieta leve; atestado de %d dias.'],
  remedios: ['Dipirona 500 mg: tomar 1 comprimido de 6 em 6 horas, se dor ou febre, por %d dias.',
             'Paracetamol 750 mg: tomar 1 comprimido de 8 em 8 horas, se dor, por até %d dias.',
             'Amoxicilina 500 mg: tomar 1 cápsula de 8 em 8 horas por %d dias.',
             'Ibuprofeno 600 mg: tomar 1 comprimido de 12 em 12 horas, após as refeições, por %d dias.',
             'Omeprazol 20 mg: tomar 1 cápsula em jejum, pela manhã, por %d dias.',
             'Loratadina 10 mg: tomar 1 comprimido ao dia por %d dias.',
             'Ciclobenzaprina 5 mg: tomar 1 comprimido à noite por %d dias.',
             'Soro fisiológico 0,9%%: lavar as narinas 3 vezes ao dia por %d dias.',
             'Losartana 50 mg: tomar 1 comprimido de 12 em 12 horas, uso contínuo; reavaliar em %d dias.',
             'Azitromicina 500 mg: tomar 1 comprimido ao dia por %d dias.',
             'Simeticona 40 mg: tomar 30 gotas após as refeições por %d dias.',
             'Dexclorfeniramina 2 mg: tomar 1 comprimido de 8 em 8 horas por %d dias.'],
};

for (const [name, words] of Object.entries(sections)) {
  console.log(`[${name}]`);
  for (const word of words)
    console.log(word);
}
